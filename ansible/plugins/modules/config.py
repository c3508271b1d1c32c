#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the repository)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config
short_description: Bring an XBee module to a set of parameters or a saved profile
version_added: 1.0.0
description:
  - Brings a module on a serial port of the managed host, or a remote node through it, to the
    values of I(parameters) or of a saved I(profile), with C(rfconfig --load).
  - Reads the module's values of those parameters and sets only the ones that differ, then saves
    them with C(wr) (unless I(write=false)) and applies them. A second run with the same values
    changes nothing and reports no change.
  - BD, AP, ID and CH, which change how the module is reached, are set last; after a change of
    BD or AP, the next task reaches the module with the new I(speed_mode) or I(api_mode).
author:
  - rftools developers
extends_documentation_fragment:
  - rftools.xbee.line
options:
  port:
    required: true
  parameters:
    description:
      - The values to set, by parameter name (two letters or a letter and a digit, in any case,
        such as C(ni), C(id), C(d0)), each as the module shows it in command mode (hexadecimal
        without C(0x) for numbers, the text itself for C(ni)).
      - Write the values as quoted text. YAML reads an unquoted C(0012) as the octal number 10,
        and C(yes) as true; a number is taken as its decimal text, a true or false is refused.
      - Keys (C(ky), C(nk)) are refused; they never go into a profile. Set them with
        C(rfsend), which masks them in its transcript.
      - The module writes them to a temporary profile for C(rfconfig), and removes it after.
        They go to a module of any family, as a profile with I(force) would.
      - Exactly one of I(parameters) and I(profile) is given.
    type: dict
  profile:
    description:
      - A profile on the managed host, as C(rfquery --save) writes it, or any part of one; its
        C(parameters) are the values to set. Its identity, when it has one, must be of the same
        family as the module.
      - Exactly one of I(parameters) and I(profile) is given.
    type: path
  write:
    description:
      - Save the values with C(wr), so that the module keeps them over a reset. With C(false)
        it keeps them until it is reset.
    type: bool
    default: true
  force:
    description:
      - Apply a I(profile) whose identity is of another family of modules, or that has no
        hardware version (C(hv)) in its identity, which C(rfconfig) otherwise refuses.
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Runs C(rfconfig --load --check), which reads the module and changes nothing.
  diff_mode:
    support: full
    description: The values that change, before and after.
seealso:
  - module: rftools.xbee.config_info
'''

EXAMPLES = r'''
- name: Name the module on the gateway's first adapter, and give it PAN id 1234
  rftools.xbee.config:
    port: USB0
    speed_mode: 3
    parameters:
      ni: kitchen
      id: "1234"

- name: The same values on a remote node, over the air through a module in API mode
  rftools.xbee.config:
    port: /dev/serial/by-id/usb-FTDI_FT231X_USB_UART_D30A1B2C-if00-port0
    speed_mode: 115200
    api_mode: 1
    remote: "0013A20040B00001"
    parameters:
      ni: cellar
      id: "1234"

- name: Restore a saved profile onto a replacement module, not saved until it is checked
  rftools.xbee.config:
    port: USB0
    speed_mode: auto
    profile: /var/backups/xbee/usb0.json
    write: false

- name: The programs from a build directory rather than the PATH
  rftools.xbee.config:
    port: USB0
    parameters: {ni: kitchen}
    rftools_bin_dir: /opt/rftools/bin
'''

RETURN = r'''
changed:
  description: Whether a value of the module was changed (in check mode, would be).
  returned: always
  type: bool
  sample: true
set:
  description: The parameters that were set (in check mode, would be), each with its value before and after.
  returned: always
  type: dict
  sample: {"ni": {"from": " ", "to": "kitchen"}, "id": {"from": "3332", "to": "1234"}}
unchanged:
  description: The parameters that already had the value asked for.
  returned: always
  type: list
  elements: str
  sample: ["ch"]
skipped:
  description: The parameters that were not set, such as the identity of a profile (sh, sl, hv, vr).
  returned: always
  type: list
  elements: str
  sample: ["hv", "vr"]
transcript:
  description: The lines sent to the module and its answers, as C(rfconfig) showed them.
  returned: always
  type: list
  elements: str
  sample: ["+++", "OK", "atni", " ", "atnikitchen", "OK"]
rc:
  description: The exit status of C(rfconfig) (3 a refused value, 4 no answer, 255 the port).
  returned: failed
  type: int
  sample: 255
'''

import json
import os
import re
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import integer_types, string_types
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    PROFILE_FORMAT, PROFILE_VERSION, fail_with_tool, json_output, line_argument_spec,
    line_arguments, run_tool, tool_path)

# Encryption keys: write-only on the module, and never in a file.
KEYS = ('ky', 'nk')


def profile_parameters(module):
    """The task's parameters by lower-case name, each value as text."""
    parameters = {}
    for name, value in module.params['parameters'].items():
        key = str(name).lower()
        if not re.match(r'^[a-z][a-z0-9]$', key):
            module.fail_json(msg='parameters: %r is no parameter name (two letters, or a letter '
                                 'and a digit, such as ni or d0)' % (name,))
        if key in KEYS:
            module.fail_json(msg='parameters: %s is an encryption key, which never goes into a '
                                 'profile; set it with rfsend, which masks it' % key)
        if key in parameters:
            module.fail_json(msg='parameters: %s is given twice' % key)
        if isinstance(value, bool) or not isinstance(value, integer_types + string_types):
            module.fail_json(msg='parameters: %s has the value %r; give it as text as the module '
                                 'shows it, quoted ("1")' % (key, value))
        parameters[key] = str(value)
    if not parameters:
        module.fail_json(msg='parameters: no parameter to set')
    return parameters


def write_profile(module, parameters):
    """A temporary profile of `parameters`, readable by this user only; the caller removes it.

    Values from a task come from no module, so the profile has no identity to hold the
    module's family against."""
    handle, path = tempfile.mkstemp(prefix='rftools-', suffix='.json', dir=module.tmpdir)
    with os.fdopen(handle, 'w') as profile:
        json.dump(dict(format=PROFILE_FORMAT, version=PROFILE_VERSION, identity={},
                       parameters=parameters), profile)
    return path


def run_rfconfig(module, profile, force):
    params = module.params
    args = [tool_path(module, 'rfconfig'), '--load', profile, '--json']
    if module.check_mode:
        args.append('--check')
    if not params['write']:
        args.append('--no-write')
    if force:
        args.append('--force')
    args.extend(line_arguments(module))
    rc, out, err = run_tool(module, args)
    return args, rc, out, err


def main():
    argument_spec = line_argument_spec()
    argument_spec.update(
        port=dict(type='str', required=True),
        parameters=dict(type='dict'),
        profile=dict(type='path'),
        write=dict(type='bool', default=True),
        force=dict(type='bool', default=False),
    )
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[('parameters', 'profile')],
        required_one_of=[('parameters', 'profile')],
        supports_check_mode=True,
    )

    if module.params['parameters'] is not None:
        profile = write_profile(module, profile_parameters(module))
        try:
            args, rc, out, err = run_rfconfig(module, profile, True)
        finally:
            os.remove(profile)
    else:
        args, rc, out, err = run_rfconfig(module, module.params['profile'],
                                          module.params['force'])

    report = json_output(out)
    if not isinstance(report, dict):
        report = {}
    changes = report.get('set') or {}
    result = dict(
        changed=bool(report.get('changed', bool(changes))),
        set=changes,
        unchanged=report.get('unchanged') or [],
        skipped=report.get('skipped') or [],
        transcript=err.splitlines(),
    )
    # --check says that the module differs with status 1, as diff does.
    differs = module.check_mode and rc == 1
    if rc != 0 and not differs:
        fail_with_tool(module, 'rfconfig', args, rc, out, err, **result)
    if differs:
        result['changed'] = True
    if not report:
        module.fail_json(msg='rfconfig printed no JSON report', rc=rc, cmd=args, stdout=out,
                         stderr=err)
    if module._diff:
        where = module.params['port'] + (
            ' remote ' + module.params['remote'] if module.params['remote'] else '')
        result['diff'] = dict(
            before_header=where, after_header=where,
            before=dict((name, change.get('from')) for name, change in changes.items()),
            after=dict((name, change.get('to')) for name, change in changes.items()))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
