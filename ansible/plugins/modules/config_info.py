#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config_info
short_description: Read the configuration of an XBee module, or of a saved profile
version_added: 1.0.0
description:
  - Reads the parameters of a module on a serial port of the managed host, or of a remote node
    through it, and returns them by name; or reads them from a saved I(profile) file.
  - Without I(names), the whole configuration, as C(rfquery --save) reads it (every settable
    parameter of the module's family, and its identity), which the returned I(profile) holds as
    a file would; with I(names), only those, with C(rfquery --json --param), which is quicker.
  - Changes nothing, on the module or elsewhere.
  - Exactly one of I(port) and I(profile) is given.
author:
  - rftools developers (!UNKNOWN)
extends_documentation_fragment:
  - rftools.xbee.line
  - rftools.xbee.line.remote
options:
  names:
    description:
      - The parameters to read, such as C([id, ni, dl]), each two letters or a letter and a digit,
        in any case; at most 32.
      - Any parameter that the module can read, settings (C(d0) to C(d8), C(p0), C(p1), C(a1),
        C(a2) ...) and values it only shows (C(vr), C(hv)) alike, as C(rfquery --param)
        takes them.
      - Without it, the whole configuration and the identity.
    type: list
    elements: str
  profile:
    description:
      - A profile file on the managed host, as C(rfquery --save) writes it, to read instead of
        a module; with I(names), only those of its parameters.
      - Exactly one of I(port) and I(profile) is given.
    type: path
attributes:
  check_mode:
    support: full
    description: Reads the module in check mode too, as it changes nothing.
  diff_mode:
    support: none
    description: It changes nothing, so there is no difference to show.
seealso:
  - module: rftools.xbee.config
  - module: rftools.xbee.network_info
'''

EXAMPLES = r'''
- name: The whole configuration of the gateway's module, kept as a profile on the controller
  rftools.xbee.config_info:
    port: USB0
    speed_mode: auto
  register: module

- name: Saved where rftools.xbee.config (profile) or rfconfig --load can restore it
  ansible.builtin.copy:
    content: "{{ module.profile | to_nice_json }}"
    dest: "backups/{{ inventory_hostname }}.json"
  delegate_to: localhost

- name: Two parameters of a remote node, through a module in API mode
  rftools.xbee.config_info:
    port: USB0
    speed_mode: 7
    api_mode: 1
    remote: "0013A20040B00001"
    names: [id, ni]
  register: node

- name: The PAN id of a saved profile
  rftools.xbee.config_info:
    profile: /var/backups/xbee/usb0.json
    names: [id]
  register: saved
'''

RETURN = r'''
parameters:
  description:
    - The parameters by lower-case name, each value as the module gives it in command mode.
    - With I(names), a parameter that the module does not know (its answer was ERROR) is null.
  returned: always
  type: dict
  sample: {"id": "3332", "my": "0", "ni": " ", "ch": "C"}
identity:
  description: The module's identity (hv, vr, sh, sl), which tells its family and firmware.
  returned: without I(names), or from a profile that has one
  type: dict
  sample: {"hv": "1746", "vr": "10EF", "sh": "13A200", "sl": "4086D1E5"}
profile:
  description: The whole configuration as a profile, the document that C(rfquery --save) writes.
  returned: without I(names)
  type: dict
  sample: {"format": "rftools-profile", "version": 1, "identity": {"hv": "1746"},
           "parameters": {"ch": "C", "id": "3332"}}
transcript:
  description: The lines sent to the module and its answers, as C(rfquery) showed them.
  returned: when a module was read
  type: list
  elements: str
  sample: ["+++", "OK", "atid:3332"]
rc:
  description: The exit status of C(rfquery) (4 no answer, 255 the port).
  returned: failed
  type: int
  sample: 255
'''


from ansible.module_utils.basic import AnsibleModule
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    check_parameter_names, fail_with_tool, json_output, line_arguments, line_argument_spec,
    read_profile, remote_argument_spec, run_tool, tool_path)


def from_profile(module, names):
    profile = read_profile(module, module.params['profile'])
    parameters = profile['parameters']
    if names is not None:
        parameters = dict((name, parameters[name]) for name in names if name in parameters)
    result = dict(changed=False, parameters=parameters)
    if isinstance(profile.get('identity'), dict):
        result['identity'] = profile['identity']
    if names is None:
        result['profile'] = profile
    return result


def from_module(module, names):
    args = [tool_path(module, 'rfquery')]
    if names is None:
        args.extend(['--save', '-'])
    else:
        args.extend(['--json', '--param', ','.join(names)])
    args.extend(line_arguments(module))
    rc, out, err = run_tool(module, args)
    if rc != 0:
        fail_with_tool(module, 'rfquery', args, rc, out, err, transcript=err.splitlines())
    document = json_output(out)
    if not isinstance(document, dict):
        module.fail_json(msg='rfquery printed no JSON document', rc=rc, cmd=args, stdout=out,
                         stderr=err)
    result = dict(changed=False, transcript=err.splitlines())
    if names is None:
        result.update(parameters=document.get('parameters', {}),
                      identity=document.get('identity', {}), profile=document)
    else:
        result['parameters'] = document
    return result


def main():
    argument_spec = line_argument_spec()
    argument_spec.update(remote_argument_spec())
    argument_spec.update(
        names=dict(type='list', elements='str'),
        profile=dict(type='path'),
    )
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[('port', 'profile')],
        required_one_of=[('port', 'profile')],
        supports_check_mode=True,
    )
    names = module.params['names']
    if names is not None:
        names = check_parameter_names(module, 'names', names)
        if not names:
            module.fail_json(msg='names: an empty list names no parameter')
    if module.params['profile'] is not None:
        module.exit_json(**from_profile(module, names))
    module.exit_json(**from_module(module, names))


if __name__ == '__main__':
    main()
