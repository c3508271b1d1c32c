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
  - First asks C(rfnet set --check) whether anything differs; when nothing does, the task
    changes nothing and reports no change.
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
        (API mode with escapes), C(0) or C(1) for AP=1.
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
    description: The values that change on each node, before and after, as C(rfnet) reports them.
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
report:
  description: The JSON document that C(rfnet set --json) printed (in check mode, C(--check)).
  returned: when rfnet printed one
  type: raw
transcript:
  description: What C(rfnet) showed of its runs.
  returned: always
  type: list
  elements: str
rc:
  description: >-
    The exit status of C(rfnet) (3 a value refused, 4 a node or the module did not answer or
    could not take the values, 255 the port).
  returned: failed
  type: int
  sample: 4
'''

import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    fail_with_tool, hide_keys_in_arguments, json_output, line_argument_spec, line_options,
    line_place, run_tool, task_parameters, tool_path)

ADDRESS = re.compile(r'^[0-9A-Fa-f]{16}$')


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


def node_changes(document, node='local', found=None):
    """Each node's changes in a report, as {node: {name: {"from": ..., "to": ...}}}: whatever its
    nesting, a change is an object with "from" and "to" under its parameter's name, and a node
    is named by an "address" member or by a key of 16 hexadecimal digits."""
    if found is None:
        found = {}
    if isinstance(document, list):
        for entry in document:
            node_changes(entry, node, found)
        return found
    if not isinstance(document, dict):
        return found
    if isinstance(document.get('address'), str):
        node = document['address']
    for key, value in document.items():
        if isinstance(value, dict) and 'from' in value and 'to' in value:
            found.setdefault(node, {})[key] = value
        elif isinstance(value, (dict, list)):
            node_changes(value, key if ADDRESS.match(str(key)) else node, found)
    return found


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

    # Whether anything differs: rfnet set --check ends with 1 when it does, 0 when not.
    args, rc, out, err = run_rfnet(module, values, check=True)
    result = dict(changed=False, transcript=err.splitlines())
    report = json_output(out)
    if rc not in (0, 1):
        fail_with_tool(module, 'rfnet', args, rc, out, err, **result)
    if rc == 1 and not module.check_mode:
        args, rc, out, err = run_rfnet(module, values, check=False)
        result['transcript'].extend(err.splitlines())
        done = json_output(out)
        if done is not None:
            report = done if node_changes(done) or report is None else report
        if rc != 0:
            # rfnet puts every node back when one cannot take the values; with partial, the
            # nodes that took them have changed, as has any node that its report names.
            result['changed'] = module.params['partial'] or bool(node_changes(done))
            fail_with_tool(module, 'rfnet', args, rc, out, err, report=report, **result)
        result['changed'] = True
    result['changed'] = rc == 1 or result['changed']
    if report is not None:
        result['report'] = report
    if module._diff and result['changed']:
        # Where the report names no change of a node, the values asked for, on the network.
        changes = node_changes(report) or {
            'network': dict((name, dict({'from': None, 'to': value}))
                            for name, value in values.items())}
        result['diff'] = dict(
            before_header=module.params['port'], after_header=module.params['port'],
            before=dict((node, dict((name, change['from']) for name, change in names.items()))
                        for node, names in changes.items()),
            after=dict((node, dict((name, change['to']) for name, change in names.items()))
                       for node, names in changes.items()))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
