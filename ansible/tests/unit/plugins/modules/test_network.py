# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

# How network reads rfnet's reports: the check as JSON or, from an rfnet without --check --json,
# as text, and the nodes that a change left behind.

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import pytest

from ansible_collections.rftools.xbee.plugins.modules import network

# rfnet set --check as text, as its first release prints it for --check --json too.
TEXT = ('Node 0013A20040B00001 "NODE1"\nid: "3332" -> "2001"\nch: "C" -> "E"\n'
        'Node 0013a20040b00002 "id: \\"x\\""\nid: "3332" -> "2001"\nThe local module\n'
        'id: "3332" -> "2001"\n')
CHANGES = {
    '0013A20040B00001': {'id': {'from': '3332', 'to': '2001'}, 'ch': {'from': 'C', 'to': 'E'}},
    '0013A20040B00002': {'id': {'from': '3332', 'to': '2001'}},
    'local': {'id': {'from': '3332', 'to': '2001'}},
}


@pytest.mark.parametrize('out, changes, unreachable', [
    ('{"changes":{"local":{"id":{"from":"3332","to":"2001"}}},"unreachable":["0013A20040B00003"]}',
     {'local': {'id': {'from': '3332', 'to': '2001'}}}, ['0013A20040B00003']),
    (TEXT, CHANGES, []),
    ('', {}, []),
])
def test_the_check_per_module(out, changes, unreachable):
    dummy, found, away = network.check_report(out)
    assert (found, away) == (changes, unreachable)


def test_the_diff_per_module():
    diff = network.diff_of('USB0', CHANGES)
    assert diff['before']['0013A20040B00001'] == {'id': '3332', 'ch': 'C'}
    assert diff['after']['local'] == {'id': '2001'}


@pytest.mark.parametrize('report, expected', [
    ({'nodes': {'0013A20040B00002': 'unknown', '0013A20040B00001': 'followed',
                '0013A20040B00003': 'left on the old values'}},
     ['0013A20040B00002 (unknown)', '0013A20040B00003 (left on the old values)']),
    ({'nodes': {'0013A20040B00001': 'followed'}}, []),
    (None, []),
])
def test_the_nodes_left_behind(report, expected):
    assert network.stranded(report) == expected
