#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: network_restore
short_description: Check an XBee network against a backup, and restore it
version_added: 1.0.0
description:
  - Brings every module of a backup that M(rftools.xbee.network_backup) (or C(rfnet backup))
    made, or those of I(modules), back to its profile, with C(rfnet restore) - only the values
    that differ are set, saved with C(wr) (unless I(write=false)) and applied, every node
    first and the gateway's module last.
  - The parameters that decide reach (C(id), C(ch), C(mm), C(ee); on the gateway's module also
    C(bd) and C(ap)) stay as the network has them, each named in I(skipped_parameters) of its
    module, unless I(with_network), which restores them on the whole network at once.
  - In check mode it is a drift check - C(rfnet check) holds every module against the backup
    (I(drift)), and C(rfnet restore --check) says what the restore would change; the task
    fails when a node of the backup is missing or did not answer.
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
  src:
    description: The folder of the backup on the managed host.
    type: path
    required: true
  modules:
    description:
      - Only these modules of the backup, each by its 64-bit address (or C(ni:NAME)).
      - Without it, every module of the backup.
    type: list
    elements: str
  onto:
    description:
      - The 64-bit address of a module that replaced the one module named in I(modules), which
        takes that module's profile.
    type: str
  with_network:
    description: Restore the parameters that decide reach too, for the whole network at once.
    type: bool
    default: false
  write:
    description: Save the values with C(wr). With C(false) they last until each module is reset.
    type: bool
    default: true
requirements:
  - The C(rfnet) program of rftools on the managed host.
attributes:
  check_mode:
    support: full
    description: The drift check - C(rfnet check) and C(rfnet restore --check), which change nothing.
  diff_mode:
    support: full
    description: The values that the restore changes on each module, by its address, before and after.
seealso:
  - module: rftools.xbee.network_backup
  - module: rftools.xbee.network
'''

EXAMPLES = r'''
- name: A nightly drift check of the gateway's network against its backup
  rftools.xbee.network_restore:
    port: USB0
    speed_mode: 7
    src: /var/backups/xbee
  check_mode: true
  register: drift

- name: One node back to its profile
  rftools.xbee.network_restore:
    port: USB0
    speed_mode: 7
    src: /var/backups/xbee
    modules: ["0013A20040B00002"]

- name: A replaced node gets the profile of the one it replaced
  rftools.xbee.network_restore:
    port: USB0
    speed_mode: 7
    src: /var/backups/xbee
    modules: ["0013A20040B00002"]
    onto: "0013A20040B00007"
'''

RETURN = r'''
changes:
  description: What the restore changed (in check mode, would change) on each module, by its 64-bit address.
  returned: always
  type: dict
  sample: {"0013A20040B00002": {"pl": {"from": "2", "to": "4"}}}
skipped_parameters:
  description: The parameters of each module's profile that were not restored, each with the reason.
  returned: always
  type: dict
  sample: {"0013A20040B00002": {"id": "decides reach, kept as the network has it"}}
drift:
  description:
    - In check mode, what C(rfnet check --json) says of the network against the backup - C(differs)
      (each module's values now and the backup's), C(missing) and C(new) nodes.
  returned: check mode
  type: dict
  sample: {"differs": {"0013A20040B00002": {"pl": {"from": "2", "to": "4"}}}, "missing": [], "new": []}
report:
  description: What C(rfnet restore --json) said of each module, by its address, as C(rfconfig --load --json) does.
  returned: when rfnet printed it
  type: dict
transcript:
  description: What C(rfnet) showed of its runs.
  returned: always
  type: list
  elements: str
rc:
  description: The exit status of C(rfnet) (3 a value refused, 4 a module did not answer, 255 the port).
  returned: failed
  type: int
  sample: 4
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    fail_with_tool, json_output, line_argument_spec, line_options, line_place, run_tool,
    tool_path)


def rfnet(module, command, check=False):
    params = module.params
    args = [tool_path(module, 'rfnet'), command, '--json']
    if command == 'restore':
        if check:
            args.append('--check')
        if not params['write']:
            args.append('--no-write')
        if params['with_network']:
            args.append('--with-network')
        if params['onto'] is not None:
            args.extend(['--onto', params['onto']])
    args.extend(line_options(module, api_always=True) + line_place(module) + [params['src']])
    if command == 'restore':
        args.extend(params['modules'] or [])
    rc, out, err = run_tool(module, args)
    return args, rc, out, err


def restore_result(out):
    """Each module's changes and skipped parameters in restore's report."""
    report = json_output(out)
    if not isinstance(report, dict):
        report = {}
    modules = dict((address, entry) for address, entry in report.items()
                   if isinstance(entry, dict))
    return dict(
        report=report,
        changes=dict((address, entry.get('set') or {}) for address, entry in modules.items()
                     if entry.get('set')),
        skipped_parameters=dict((address, entry.get('skipped') or {})
                                for address, entry in modules.items() if entry.get('skipped')),
        changed=any(entry.get('changed') or entry.get('set') for entry in modules.values()))


def main():
    argument_spec = line_argument_spec()
    argument_spec.update(
        port=dict(type='str', required=True),
        src=dict(type='path', required=True),
        modules=dict(type='list', elements='str'),
        onto=dict(type='str'),
        with_network=dict(type='bool', default=False),
        write=dict(type='bool', default=True),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    params = module.params
    if params['onto'] is not None and len(params['modules'] or []) != 1:
        module.fail_json(msg='onto: name the one module of the backup that it replaced in modules')
    transcript = []

    if module.check_mode:
        args, rc, out, err = rfnet(module, 'check')
        transcript.extend(err.splitlines())
        drift = json_output(out)
        if not isinstance(drift, dict) or rc not in (0, 1):
            fail_with_tool(module, 'rfnet', args, rc, out, err, transcript=transcript,
                           drift=drift if isinstance(drift, dict) else {})

    args, rc, out, err = rfnet(module, 'restore', check=module.check_mode)
    transcript.extend(err.splitlines())
    result = restore_result(out)
    result['transcript'] = transcript
    if module.check_mode:
        result.update(drift=drift, changed=rc == 1 or result['changed'])
        # A node of the backup that is not there cannot be restored: the check says so.
        gone = sorted(set(drift.get('missing') or []) | set(drift.get('unreachable') or []))
        if gone:
            module.fail_json(msg='src: the network lacks %s of the backup: %s'
                                 % ('a node' if len(gone) == 1 else 'nodes', ', '.join(gone)),
                             **result)
    if module._diff and result['changes']:
        changes = result['changes']
        result['diff'] = dict(
            before_header=params['src'], after_header=params['port'],
            before=dict((address, dict((name, change.get('from')) for name, change in names.items()))
                        for address, names in changes.items()),
            after=dict((address, dict((name, change.get('to')) for name, change in names.items()))
                       for address, names in changes.items()))
    if rc != 0 and not (module.check_mode and rc == 1):
        fail_with_tool(module, 'rfnet', args, rc, out, err, **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
