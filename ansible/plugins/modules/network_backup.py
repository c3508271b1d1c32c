#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: network_backup
short_description: Back up every module of an XBee network into a folder of profiles
version_added: 1.0.0
description:
  - Saves the whole configuration of the module on a serial port of the managed host and of
    every node that it hears into I(dest), with C(rfnet backup) - one profile a module,
    C(ADDRESS.json) as C(rfquery --save) writes it, and C(network.json), which names the local
    module and the nodes found.
  - Creates I(dest) when it is missing.
  - Reports C(changed) when a profile or the list of nodes differs from what I(dest) held
    before (the time in C(network.json) aside), so that a second backup of an unchanged network
    reports no change.
  - M(rftools.xbee.network_restore) checks the network against such a backup, and restores it.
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
  dest:
    description: The folder on the managed host that takes the backup.
    type: path
    required: true
requirements:
  - The C(rfnet) program of rftools on the managed host.
attributes:
  check_mode:
    support: full
    description:
      - Writes nothing; holds the network against the backup in I(dest) with C(rfnet check),
        and reports C(changed) when a backup would differ (or I(dest) has none).
  diff_mode:
    support: none
    description: The profiles are whole configurations; I(drift) in check mode says what differs.
seealso:
  - module: rftools.xbee.network_restore
  - module: rftools.xbee.network_info
'''

EXAMPLES = r'''
- name: Every module of the gateway's network, backed up
  rftools.xbee.network_backup:
    port: USB0
    speed_mode: 7
    dest: /var/backups/xbee
  register: backup

- name: The backup's nodes
  ansible.builtin.debug:
    msg: "{{ backup.nodes | map(attribute='address') | list }}"
'''

RETURN = r'''
files:
  description: The files of the backup, by name, in I(dest).
  returned: success, out of check mode
  type: list
  elements: str
  sample: ["0013A20040B00001.json", "0013A2004086D1E5.json", "network.json"]
local:
  description: The 64-bit address of the gateway's module, as C(network.json) gives it.
  returned: success, out of check mode
  type: str
  sample: "0013A2004086D1E5"
nodes:
  description: The nodes that the backup holds, each with its C(address) and C(ni).
  returned: success, out of check mode
  type: list
  elements: dict
  sample: [{"address": "0013A20040B00001", "ni": "NODE1"}]
drift:
  description: In check mode, what C(rfnet check --json) says differs from the backup in I(dest).
  returned: check mode, when I(dest) holds a backup
  type: dict
  sample: {"differs": {"0013A20040B00002": {"pl": {"from": "2", "to": "4"}}}, "missing": [], "new": []}
transcript:
  description: What C(rfnet) showed of its run.
  returned: always
  type: list
  elements: str
rc:
  description: The exit status of C(rfnet) (4 a module did not answer every read, 255 the port or a file).
  returned: failed
  type: int
  sample: 4
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    fail_with_tool, json_output, line_argument_spec, line_options, line_place, run_tool,
    tool_path)

NETWORK = 'network.json'


def backup_contents(folder):
    """What a backup in `folder` says, by file name; network.json without its time."""
    contents = {}
    if not os.path.isdir(folder):
        return contents
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not name.endswith('.json') or name.startswith('.') or not os.path.isfile(path):
            continue
        try:
            with open(path, 'rb') as handle:
                document = json.loads(handle.read().decode('utf-8'))
        except (IOError, OSError, ValueError):
            document = None
        if name == NETWORK and isinstance(document, dict):
            document.pop('time', None)
        contents[name] = document
    return contents


def rfnet(module, command, folder):
    args = [tool_path(module, 'rfnet'), command]
    if command == 'check':
        args.append('--json')
    args.extend(line_options(module, api_always=True) + line_place(module) + [folder])
    rc, out, err = run_tool(module, args)
    return args, rc, out, err


def main():
    argument_spec = line_argument_spec()
    argument_spec.update(
        port=dict(type='str', required=True),
        dest=dict(type='path', required=True),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    dest = module.params['dest']
    before = backup_contents(dest)

    if module.check_mode:
        if NETWORK not in before:
            module.exit_json(changed=True, transcript=[])
        args, rc, out, err = rfnet(module, 'check', dest)
        result = dict(changed=rc == 1, transcript=err.splitlines())
        drift = json_output(out)
        if isinstance(drift, dict):
            result['drift'] = drift
        if rc not in (0, 1):
            fail_with_tool(module, 'rfnet', args, rc, out, err, **result)
        module.exit_json(**result)

    if not os.path.isdir(dest):
        try:
            os.makedirs(dest)
        except OSError as error:
            module.fail_json(msg='dest: cannot make the folder %s: %s' % (dest, error.strerror))
    args, rc, out, err = rfnet(module, 'backup', dest)
    after = backup_contents(dest)
    result = dict(changed=after != before, transcript=err.splitlines())
    if rc != 0:
        fail_with_tool(module, 'rfnet', args, rc, out, err, **result)
    network = after.get(NETWORK)
    if not isinstance(network, dict):
        module.fail_json(msg='rfnet wrote no %s into %s' % (NETWORK, dest), **result)
    result.update(files=sorted(after), local=network.get('local'),
                  nodes=network.get('nodes') or [])
    module.exit_json(**result)


if __name__ == '__main__':
    main()
