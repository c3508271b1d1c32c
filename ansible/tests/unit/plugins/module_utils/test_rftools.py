# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

# What the modules share, without a module or a program: the reason a run failed and its words,
# what a report says was set, a key hidden before AnsibleModule reads it, the command line, and
# the wait for a port that a program without --lock-wait cannot do itself.

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json

import pytest

from ansible.module_utils import basic
from ansible_collections.rftools.xbee.plugins.module_utils import rftools

PROFILE = '/home/ops/.ansible/tmp/ansible-tmp-1-2-3/rftools-f4dk2vui.json'


@pytest.mark.parametrize('rc, err, profile_path, waited, expected', [
    # A value refused before the last change: the refused one, in the task's words.
    (3, 'atd09\nERROR\nni: "x" -> "y"\nd0: "0" -> "9": refused by the module\n'
        'id: "3332" -> "1234"\n', PROFILE, None,
     'parameters.d0: the module refused "9" (it keeps "0") (status 3: the others were set)'),
    # The same from a user's own profile keeps the program's words.
    (3, 'd0: "0" -> "9": refused by the module\nid: "3332" -> "1234"\n', None, None,
     'd0: "0" -> "9": refused by the module (status 3: the others were set)'),
    # A bad value in the module's temporary profile: the parameter, not the file and column.
    (2, PROFILE + ':1:82: the value of "id" is not a number in hex digits\n', PROFILE, None,
     'parameters.id: the value is not a number in hex digits'),
    (2, PROFILE + ':1:5: "ni": a text of 21 characters\n', PROFILE, None,
     'parameters.ni: a text of 21 characters'),
    (2, PROFILE + ':1:1: no JSON object\n', PROFILE, None, 'parameters: no JSON object'),
    # Silence after a refused value: the silence ended the run.
    (4, 'd0: "0" -> "9": refused by the module\nNo answer from the module on /dev/x at '
        '9600 bit/s\nThe module may be at another speed: speed_mode auto finds it\n', None, None,
     'No answer from the module on /dev/x at 9600 bit/s; The module may be at another speed: '
     'speed_mode auto finds it (status 4)'),
    # A hint goes with the open failure it explains.
    (255, 'Unable to open the serial port /dev/ttyUSB0 - Permission denied\nOnly members of the '
          'group dialout may use /dev/ttyUSB0: join it (sudo usermod -aG dialout $USER), then '
          'log in again\n', None, None,
     'Unable to open the serial port /dev/ttyUSB0 - Permission denied; Only members of the '
     'group dialout may use /dev/ttyUSB0: join it (sudo usermod -aG dialout $USER), then log '
     'in again'),
    # In use after the wait: its own message, with what the program said of the holder.
    (255, 'The serial port /dev/ttyUSB0 is in use by another program (pid 4242)\n', None, 120,
     'port: /dev/ttyUSB0 is still in use by another program (pid 4242) after lock_wait '
     '(120 s): another task or a terminal holds it'),
    (255, 'The serial port /dev/ttyUSB0 is in use by another program\n', None, None,
     'The serial port /dev/ttyUSB0 is in use by another program'),
    # No line that says why: the status says it.
    (4, '+++\nOK\natid\n', None, None,
     'rfconfig ended with status 4: the module did not answer within the timeout; its last '
     'line: atid'),
    (7, '', None, None, 'rfconfig ended with status 7'),
    (143, 'No answer from the module on /dev/x at 9600 bit/s\n', None, None,
     'rfconfig was stopped by signal 15: No answer from the module on /dev/x at 9600 bit/s'),
    (-9, '', None, None, 'rfconfig was stopped by signal 9'),
])
def test_failure_message(rc, err, profile_path, waited, expected):
    assert rftools.failure_message('rfconfig', rc, err, profile_path, waited) == expected


@pytest.mark.parametrize('report, expected', [
    ({'set': {'ni': {'from': ' ', 'to': 'x'}}}, {'ni': {'from': ' ', 'to': 'x'}}),
    ({'set': [{'name': 'dl', 'from': '0', 'to': '5'}]}, {'dl': {'from': '0', 'to': '5'}}),
    ({'set': ['dl']}, {'dl': {}}),
    ({'set': {'dl': '5'}}, {'dl': {'to': '5'}}),
    ({'changed': False}, {}),
    (None, {}),
])
def test_changes_of(report, expected):
    assert rftools.changes_of(report) == expected


@pytest.fixture
def arguments(monkeypatch):
    """The task's arguments where AnsibleModule takes them."""
    def given(args):
        monkeypatch.setattr(basic, '_ANSIBLE_ARGS',
                            json.dumps(dict(ANSIBLE_MODULE_ARGS=args)).encode('utf-8'))
    return given


def module_arguments():
    return json.loads(basic._ANSIBLE_ARGS.decode('utf-8'))['ANSIBLE_MODULE_ARGS']


@pytest.mark.parametrize('parameters, expected', [
    ({'ni': 'x', 'KY': '00112233'}, {'ni': 'x', 'KY': rftools.HIDDEN}),
    ({'nk': '1'}, {'nk': rftools.HIDDEN}),
    ('ni=x ky=00112233', {'ni': 'x', 'ky': rftools.HIDDEN}),
])
def test_a_key_is_hidden_before_the_module_reads_it(arguments, parameters, expected):
    arguments(dict(port='USB0', parameters=parameters))
    rftools.hide_keys_in_arguments()
    assert module_arguments() == dict(port='USB0', parameters=expected)
    assert '00112233' not in basic._ANSIBLE_ARGS.decode('utf-8')


@pytest.mark.parametrize('parameters', [{'ni': 'x'}, None, 'not a dict'])
def test_arguments_without_a_key_stay_as_given(arguments, parameters):
    arguments(dict(port='USB0', parameters=parameters))
    before = basic._ANSIBLE_ARGS
    rftools.hide_keys_in_arguments()
    assert basic._ANSIBLE_ARGS == before


class Failed(Exception):
    pass


class FakeModule(object):
    """What the shared code asks of AnsibleModule; run_command answers from a script."""

    def __init__(self, answers=(), **params):
        self.params = dict(port='/dev/ttyUSB0', speed_mode=None, api_mode=0, remote=None,
                           timeout=None, lock_wait=120, rftools_bin_dir=None)
        self.params.update(params)
        self.answers = list(answers)
        self.runs = []
        self.data = []

    def run_command(self, args, environ_update=None, data=None):
        self.runs.append(list(args))
        self.data.append(data)
        return self.answers.pop(0)

    def fail_json(self, **result):
        raise Failed(result['msg'])


@pytest.mark.parametrize('params, api_always, expected', [
    ({}, False, ['--lock-wait', '120', '--', '/dev/ttyUSB0']),
    ({'api_mode': 1, 'remote': '0013A20040B00001', 'timeout': 700, 'speed_mode': 3}, False,
     ['--api', '--remote', '0013A20040B00001', '--timeout', '700', '--lock-wait', '120', '--',
      '/dev/ttyUSB0', '3']),
    ({'api_mode': 2, 'lock_wait': 0, 'speed_mode': 'auto'}, False,
     ['--api=escaped', '--lock-wait', '0', '--', '/dev/ttyUSB0', 'auto']),
    # rfnet talks API mode in any case: only AP=2 is said.
    ({'api_mode': 1}, True, ['--lock-wait', '120', '--', '/dev/ttyUSB0']),
    ({'api_mode': 2}, True, ['--api=escaped', '--lock-wait', '120', '--', '/dev/ttyUSB0']),
    # A port that looks like an option is still the port.
    ({'port': '--help'}, False, ['--lock-wait', '120', '--', '--help']),
])
def test_line_arguments(params, api_always, expected):
    module = FakeModule(**params)
    assert rftools.line_options(module, api_always) + rftools.line_place(module) == expected


@pytest.mark.parametrize('seconds', [-1, 3601])
def test_lock_wait_out_of_range(seconds):
    with pytest.raises(Failed, match='lock_wait: %d is out of range' % seconds):
        rftools.line_options(FakeModule(lock_wait=seconds))


class Clock(object):
    """A simulated clock: sleeping moves it on at once."""

    def __init__(self):
        self.now = 1000.0
        self.slept = []

    def time(self):
        return self.now

    def sleep(self, seconds):
        self.slept.append(seconds)
        self.now += seconds


IN_USE = (255, '', 'The serial port /dev/ttyUSB0 is in use by another program\n')
DONE = (0, '{}', '+++\nOK\n')
HELP_WITHOUT = (0, 'Usage: rfconfig [OPTION]... PORT\n', '')
HELP_WITH = (0, 'Usage: rfconfig [OPTION]... PORT\n      --lock-wait SECONDS\n', '')
ARGS = ['/usr/bin/rfconfig', '--json', '--lock-wait', '5', '--', '/dev/ttyUSB0']


def test_a_program_with_lock_wait_waits_itself():
    module, clock = FakeModule([HELP_WITH, IN_USE]), Clock()
    assert rftools.run_tool(module, ARGS, clock) == IN_USE
    assert module.runs == [['/usr/bin/rfconfig', '--help'], ARGS]
    assert clock.slept == []


def test_without_lock_wait_it_runs_again_until_the_port_is_free():
    module, clock = FakeModule([HELP_WITHOUT, IN_USE, IN_USE, DONE]), Clock()
    assert rftools.run_tool(module, ARGS, clock) == DONE
    without = ['/usr/bin/rfconfig', '--json', '--', '/dev/ttyUSB0']
    assert module.runs[1:] == [without, without, without]
    assert clock.slept == [1.0, 1.0]


def test_without_lock_wait_it_gives_up_after_the_wait():
    module, clock = FakeModule([HELP_WITHOUT] + [IN_USE] * 10), Clock()
    assert rftools.run_tool(module, ARGS, clock) == IN_USE
    # Runs at 0, 1, 2, 3, 4 and 5 s; the last one at the deadline.
    assert len(module.runs) == 1 + 6
    assert sum(clock.slept) == 5.0


def test_what_a_program_reads_goes_to_every_run():
    module, clock = FakeModule([HELP_WITHOUT, IN_USE, DONE]), Clock()
    assert rftools.run_tool(module, ARGS, clock, data='atky1234\n') == DONE
    assert module.data == [None, 'atky1234\n', 'atky1234\n']


def test_other_failures_are_not_run_again():
    lost = (255, '', 'Unable to open the serial port /dev/ttyUSB0 - No such file or directory\n')
    module, clock = FakeModule([HELP_WITHOUT, lost]), Clock()
    assert rftools.run_tool(module, ARGS, clock) == lost
    assert len(module.runs) == 2


@pytest.mark.parametrize('names, expected', [
    (['ID', 'd0', 'P1', 'a2'], ['id', 'd0', 'p1', 'a2']),
])
def test_parameter_names(names, expected):
    assert rftools.check_parameter_names(FakeModule(), 'names', names) == expected


@pytest.mark.parametrize('name', ['nix', '0d', 'n', 'd-'])
def test_no_parameter_names(name):
    with pytest.raises(Failed, match="names: '%s' is no parameter name" % name):
        rftools.check_parameter_names(FakeModule(), 'names', ['id', name])


@pytest.mark.parametrize('line, expected', [
    ('--api needs a module with AP=1: set it with rfsend --wait /dev/ttyUSB0 3 atap1 atwr; at '
     'another speed, speed_mode auto finds it',
     'api_mode 1 needs a module with AP=1: set it with a task of rftools.xbee.config with '
     'api_mode 0 and parameters {ap: "1"}; at another speed, speed_mode auto finds it'),
    ('--api=escaped needs a module with AP=2', 'api_mode 2 needs a module with AP=2'),
    ('Invalid lock wait - give seconds from 0 to 3600 after --lock-wait',
     'Invalid lock wait - give seconds from 0 to 3600 after lock_wait'),
    ('kept id as the network has it - give --with-network to restore it too',
     'kept id as the network has it - give with_network to restore it too'),
    ('No answer from the module on /dev/ttyUSB0 at 9600 bit/s',
     'No answer from the module on /dev/ttyUSB0 at 9600 bit/s'),
])
def test_a_line_in_the_task_s_terms(line, expected):
    assert rftools.task_terms(line) == expected


def test_a_failure_speaks_of_api_mode():
    err = ('No answer from the module on /dev/x at 9600 bit/s\n--api needs a module with AP=1: '
           'set it with rfsend --wait /dev/x 3 atap1 atwr; at another speed, speed_mode auto '
           'finds it\n')
    message = rftools.failure_message('rfquery', 4, err)
    assert '--api' not in message and 'atap1' not in message
    assert message.endswith('api_mode 1 needs a module with AP=1: set it with a task of '
                            'rftools.xbee.config with api_mode 0 and parameters {ap: "1"}; at '
                            'another speed, speed_mode auto finds it (status 4)')


class NoProgram(FakeModule):
    def get_bin_path(self, name):
        return None


def test_a_program_not_on_the_path_names_rftools_bin_dir():
    with pytest.raises(Failed, match='^rfnet is not on the PATH of the managed host: install the '
                                     'rftools programs there, or give rftools_bin_dir'):
        rftools.tool_path(NoProgram(), 'rfnet')
