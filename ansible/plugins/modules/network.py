#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: network
short_description: Change a parameter of a whole XBee network in one safe step
version_added: 1.0.0
description:
  - Brings every node of the network that the module on a serial port of the managed host
    hears, and that module itself, to the values of I(parameters), with C(rfnet set).
  - C(rfnet set) discovers the nodes, queues the values on every node and reads them back; only
    if every node took them does it save (C(wr), unless I(write=false)) and apply them, on the
    nodes first and on the gateway's module last, so that no node is left on a network the
    others have left. If a node cannot take them, nothing is applied anywhere and the task fails
    naming the node, unless I(partial).
  - First asks C(rfnet set --check --json) what differs on each module; when nothing does, the
    task changes nothing and reports no change. Then C(rfnet set --json) makes the change and
    says where each node is; the task fails unless every node followed.
  - For the values of one node, use M(rftools.xbee.config) with I(remote).
author:
  - rftools developers (!UNKNOWN)
extends_documentation_fragment:
  - rftools.xbee.line
options:
  port:
    required: true
  api_mode:
    description:
      - C(rfnet) talks to the module in API mode in any case; C(2) for a module with AP=2
        (API mode with escapes), C(0) or C(1) for AP=1 or AP=0 (C(rfnet) switches a module in
        AT mode to API mode for its run, not saved, and back at its end).
  parameters:
    description:
      - The values to set on every node and on the module, by parameter name (two letters or a
        letter and a digit, in any case, such as C(id), C(ch)), each as the module shows it in
        command mode (hexadecimal without C(0x) for numbers).
      - Write the values as quoted text, as in M(rftools.xbee.config).
      - Keys (C(ky), C(nk)) are refused, their values hidden from the task's arguments, its
        result and the managed host's log.
    type: dict
    required: true
  write:
    description:
      - Save the values with C(wr) on every node and the module. With C(false) they last until
        each one is reset.
    type: bool
    default: true
  partial:
    description:
      - Go on with the nodes that took the values when one cannot, rather than change nothing;
        the task then fails all the same, naming the nodes left behind.
    type: bool
    default: false
requirements:
  - The C(rfnet) program of rftools on the managed host.
attributes:
  check_mode:
    support: full
    description: Runs C(rfnet set --check), which says what would change and changes nothing.
  diff_mode:
    support: full
    description:
      - The values that change, before and after, under each node's 64-bit address and C(local)
        for the gateway's module, as C(rfnet) read them.
notes:
  - A change of C(id) or C(ch) moves the network; the next tasks reach the gateway's module as
    before (its port and speed do not change), and its nodes on the new values.
seealso:
  - module: rftools.xbee.network_info
  - module: rftools.xbee.config
'''

EXAMPLES = r'''
- name: The whole network onto PAN 2001 and channel 0x0E, the gateway's module last
  rftools.xbee.network:
    port: USB0
    speed_mode: 7
    parameters:
      id: "2001"
      ch: "E"

- name: The port and speed once, for every module of the collection
  module_defaults:
    group/rftools.xbee.xbee:
      port: "{{ xbee_port }}"
      speed_mode: "{{ xbee_speed }}"
      api_mode: 1
  block:
    - name: What would change, changing nothing
      rftools.xbee.network:
        parameters: {id: "2001"}
      check_mode: true
      register: drift

    - name: The nodes, to configure each one through its gateway
      rftools.xbee.network_info:
      register: network
'''

RETURN = r'''
changes:
  description:
    - What the change changes (in check mode, would change) on each module, by its 64-bit
      address and C(local) for the gateway's module, each parameter from and to, as C(rfnet)
      read them before the change.
  returned: always
  type: dict
  sample: {"0013A20040B00001": {"id": {"from": "3332", "to": "2001"}},
           "local": {"id": {"from": "3332", "to": "2001"}}}
unreachable:
  description: The nodes found that gave no values to the check (the task then fails).
  returned: always
  type: list
  elements: str
  sample: ["0013A20040B00003"]
nodes:
  description:
    - Where each node is after the change, by its 64-bit address, as C(rfnet set --json) says -
      C(followed) (confirmed on the new values), C(left on the old values), C(unknown) (it
      answered on neither), C(did not take) or C(unchanged) (nothing was applied), C(not found).
  returned: when the change ran
  type: dict
  sample: {"0013A20040B00001": "followed", "0013A20040B00003": "left on the old values"}
local:
  description: Where the gateway's module is after the change (C(applied), C(unchanged) ...).
  returned: when the change ran
  type: str
  sample: applied
report:
  description: The JSON document of the last C(rfnet) run (C(rfnet set --json), or in check mode C(--check)).
  returned: when rfnet printed one
  type: dict
transcript:
  description: What C(rfnet) showed of its runs.
  returned: always
  type: list
  elements: str
rc:
  description: >-
    The exit status of C(rfnet) (3 a value refused, 4 a node or the module did not answer, could
    not take the values or was not confirmed on them, 255 the port).
  returned: failed
  type: int
  sample: 4
'''

import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    failure_message, hide_keys_in_arguments, json_output, line_argument_spec, line_options,
    line_place, run_tool, task_parameters, tool_path)

# The text form of rfnet set --check, as an rfnet without --check --json prints it: a heading for
# each module, then a line for each value that would change.
NODE_HEADING = re.compile(r'^Node (?P<address>[0-9A-Fa-f]{16})\b')
LOCAL_HEADING = re.compile(r'^The local module$')
CHANGE_LINE = re.compile(r'^(?P<name>[A-Za-z][A-Za-z0-9]): "(?P<from>.*)" -> "(?P<to>.*)"$')


def run_rfnet(module, values, check):
    params = module.params
    args = [tool_path(module, 'rfnet'), 'set', '--json']
    if check:
        args.append('--check')
    if not params['write']:
        args.append('--no-write')
    if params['partial']:
        args.append('--partial')
    args.extend(line_options(module, api_always=True) + line_place(module))
    args.extend('%s=%s' % (name, value) for name, value in sorted(values.items()))
    rc, out, err = run_tool(module, args)
    return args, rc, out, err


def text_changes(text):
    """Each module's changes in the text form of --check, as {address or "local": {name: {"from":
    ..., "to": ...}}}."""
    changes, module = {}, None
    for line in text.splitlines():
        node = NODE_HEADING.match(line)
        if node:
            module = node.group('address').upper()
        elif LOCAL_HEADING.match(line):
            module = 'local'
        else:
            change = CHANGE_LINE.match(line)
            if change and module is not None:
                changes.setdefault(module, {})[change.group('name').lower()] = {
                    'from': change.group('from'), 'to': change.group('to')}
    return changes


def check_report(out):
    """What --check says would change on each module, and the modules that gave no values."""
    report = json_output(out)
    if isinstance(report, dict) and isinstance(report.get('changes'), dict):
        return report, report['changes'], list(report.get('unreachable') or [])
    return None, text_changes(out), []


def diff_of(port, changes):
    return dict(
        before_header=port, after_header=port,
        before=dict((where, dict((name, change.get('from')) for name, change in values.items()))
                    for where, values in changes.items()),
        after=dict((where, dict((name, change.get('to')) for name, change in values.items()))
                   for where, values in changes.items()))


def stranded(report):
    """The nodes that a change's report does not give as followed, each with where it is."""
    nodes = report.get('nodes') if isinstance(report, dict) else None
    if not isinstance(nodes, dict):
        return []
    return ['%s (%s)' % (address, fate) for address, fate in sorted(nodes.items())
            if fate != 'followed']


def fail(module, args, rc, out, err, result):
    msg = failure_message('rfnet', rc, err, waited=module.params.get('lock_wait'))
    left = stranded(result.get('report'))
    if left:
        msg += '; not on the new values: ' + ', '.join(left)
    module.fail_json(msg=msg, rc=rc, cmd=args, stdout=out, stderr=err, **result)


def main():
    hide_keys_in_arguments()
    argument_spec = line_argument_spec()
    argument_spec.update(
        port=dict(type='str', required=True),
        parameters=dict(type='dict', required=True),
        write=dict(type='bool', default=True),
        partial=dict(type='bool', default=False),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    values = task_parameters(module)

    # What differs on each module: rfnet set --check ends with 1 when anything does, 0 when not.
    args, rc, out, err = run_rfnet(module, values, check=True)
    report, changes, unreachable = check_report(out)
    result = dict(changed=rc == 1, changes=changes, unreachable=unreachable,
                  transcript=err.splitlines())
    if report is not None:
        result['report'] = report
    if module._diff and changes:
        result['diff'] = diff_of(module.params['port'], changes)
    if rc not in (0, 1):
        result['changed'] = False
        fail(module, args, rc, out, err, result)
    if rc == 1 and not module.check_mode:
        args, rc, out, err = run_rfnet(module, values, check=False)
        result['transcript'].extend(err.splitlines())
        done = json_output(out)
        if isinstance(done, dict):
            result['report'] = done
            result.update(nodes=done.get('nodes') or {}, local=done.get('local'))
            if isinstance(done.get('changes'), dict) and done['changes']:
                result['changes'] = done['changes']
                if module._diff:
                    result['diff'] = diff_of(module.params['port'], done['changes'])
            # Nothing was applied anywhere when a module did not take the values.
            result['changed'] = bool(done.get('applied'))
        else:
            result['changed'] = rc == 0 or module.params['partial']
        if rc != 0:
            fail(module, args, rc, out, err, result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
