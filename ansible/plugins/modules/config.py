#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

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
    them with C(wr) (see I(write)) and applies them. A second run with the same values changes
    nothing and reports no change.
  - BD, AP, ID and CH, which change how the module is reached, are set last; after a change of
    BD or AP, the next task reaches the module with the new I(speed_mode) or I(api_mode).
  - Sets the encryption key with I(key), through C(rfsend), which hides it.
  - On a gateway's own module (no I(remote)), a change of a parameter that decides which
    modules hear each other (C(id), C(ch), C(mm), C(ee), or I(key)) moves that module alone -
    its nodes stay behind on the old values, out of its reach, and the task says so in a
    warning. M(rftools.xbee.network) moves every node and the gateway's module together.
author:
  - rftools developers (!UNKNOWN)
extends_documentation_fragment:
  - rftools.xbee.line
  - rftools.xbee.line.remote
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
      - Keys (C(ky), C(nk)) are refused here, and their values are hidden from the task's
        arguments, its result and the managed host's log before they are refused; give the
        key as I(key).
      - The module writes them to a temporary profile for C(rfconfig), and removes it after.
        They go to a module of any family, as a profile with I(force) would. A value that
        C(rfconfig) refuses is named as C(parameters.NAME), such as C(parameters.id).
      - At most one of I(parameters) and I(profile) is given; one of them or I(key).
    type: dict
  profile:
    description:
      - A profile on the managed host, as C(rfquery --save) writes it, or any part of one; its
        C(parameters) are the values to set. Its identity, when it has one, must be of the same
        family as the module.
      - At most one of I(parameters) and I(profile) is given; one of them or I(key).
    type: path
  key:
    description:
      - The module's AES encryption key (KY), as 1 to 32 hexadecimal digits, set with
        C(rfsend), which shows it as stars in its transcript, its JSON and its messages; the
        task hides it in its arguments and result (C(no_log)).
      - A module never gives its key back, so whether it differs cannot be known; a task with
        I(key) sets it every time and always reports C(changed) (in check mode, would set it).
      - After the I(parameters) or I(profile), and saved with them by one C(wr) unless
        I(write=false).
      - C(rfsend) reads it on its standard input (C(--orders-from -)), out of the process list
        that every user of the managed host sees. An C(rfsend) of the first release, which has
        no C(--orders-from), takes it on its command line, visible there while it runs.
    type: str
  write:
    description:
      - When to save the values with C(wr), so that the module keeps them over a reset.
      - C(true) saves when a value was set (or with I(key)). C(false) never saves; the module
        keeps the values until it is reset. C(always) saves in any case, with C(rfsend) when
        no value differed.
      - A YAML true or false (C(yes), C(no)) is taken as C(true) or C(false).
      - A module's saved values cannot be read, only the ones it uses now. So after a task
        with C(write=false) (or values set with C(rfsend) and no C(wr)), a task with the same
        values and C(write=true) finds nothing to set and saves nothing; give C(always) to be
        sure that what the module has is saved. C(always) reports C(changed) only when a
        value changed.
    type: str
    choices: ['true', 'false', 'always']
    default: 'true'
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
    description: The values that change, before and after; a key shows as stars, after only.
notes:
  - A task that fails after the module took some of its values (a value refused, status 3, or
    a module that fell silent halfway, status 4) reports C(changed) and returns in I(set)
    what was set, as C(rfconfig) reports it.
seealso:
  - module: rftools.xbee.config_info
  - module: rftools.xbee.network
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

- name: Once it is checked, saved whether or not anything differs
  rftools.xbee.config:
    port: USB0
    speed_mode: auto
    profile: /var/backups/xbee/usb0.json
    write: always

- name: Encryption on, with the key from a vault (set every time, reported changed)
  rftools.xbee.config:
    port: USB0
    speed_mode: 3
    parameters:
      ee: "1"
    key: "{{ vault_xbee_key }}"

- name: The programs from a build directory rather than the PATH
  rftools.xbee.config:
    port: USB0
    parameters: {ni: kitchen}
    rftools_bin_dir: /opt/rftools/bin
'''

RETURN = r'''
changed:
  description:
    - Whether a value of the module was changed (in check mode, would be); always with I(key).
    - Also on a failure, when the module took some of the values before it.
  returned: always
  type: bool
  sample: true
set:
  description:
    - The parameters that were set (in check mode, would be), each with its value before and
      after; with I(key), C(ky) with its value after as stars.
  returned: always
  type: dict
  sample: {"ni": {"from": " ", "to": "kitchen"}, "id": {"from": "3332", "to": "1234"}}
unchanged:
  description: The parameters that already had the value asked for.
  returned: always
  type: list
  elements: str
  sample: ["ch"]
skipped_parameters:
  description:
    - The parameters that were not set, each with the reason, such as the identity of a profile
      (C(hv), C(vr), C(sh), C(sl)), which is never written.
    - Not C(skipped), which Ansible keeps for a task that did not run.
  returned: always
  type: dict
  sample: {"vr": "identity, never written"}
refused:
  description: The parameters whose values the module refused, each with its value before and the one refused.
  returned: when rfconfig reports them
  type: dict
  sample: {"pl": {"from": "4", "to": "9"}}
transcript:
  description: The lines sent to the module and its answers, as C(rfconfig) (and C(rfsend)) showed them.
  returned: always
  type: list
  elements: str
  sample: ["+++", "OK", "atni", " ", "atnikitchen", "OK"]
rc:
  description: The exit status of C(rfconfig) or C(rfsend) (3 a refused value, 4 no answer, 255 the port).
  returned: failed
  type: int
  sample: 255
'''

import json
import os
import re
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    HIDDEN, PROFILE_FORMAT, PROFILE_VERSION, REACH, changes_of, fail_with_tool, hide_keys_in_arguments,
    json_output, line_argument_spec, line_arguments, line_options, remote_argument_spec,
    run_tool, speed_mode_text, takes_option, task_parameters, tool_path)

# rfsend's speed mode where the task gives none: the programs' own default.
DEFAULT_SPEED_MODE = '4'


def write_mode(module):
    """When to save: 'changed' (when a value was set), 'always' or 'never'."""
    return dict(true='changed', false='never').get(module.params['write'], 'always')


def checked_key(module):
    """The key as hexadecimal digits; its value is never part of a message."""
    key = module.params['key']
    if key is None:
        return None
    if not re.match(r'^[0-9A-Fa-f]{1,32}$', key):
        module.fail_json(msg='key: give the key as 1 to 32 hexadecimal digits (a 128-bit AES '
                             'key); the value given is none')
    return key


def write_profile(module, parameters):
    """A temporary profile of `parameters`, readable by this user only; the caller removes it.

    Values from a task come from no module, so the profile has no identity to hold the
    module's family against."""
    handle, path = tempfile.mkstemp(prefix='rftools-', suffix='.json', dir=module.tmpdir)
    with os.fdopen(handle, 'w') as profile:
        json.dump(dict(format=PROFILE_FORMAT, version=PROFILE_VERSION, identity={},
                       parameters=parameters), profile)
    return path


def run_rfconfig(module, profile, force, save):
    args = [tool_path(module, 'rfconfig'), '--load', profile, '--json']
    if module.check_mode:
        args.append('--check')
    if not save:
        args.append('--no-write')
    if force:
        args.append('--force')
    args.extend(line_arguments(module))
    rc, out, err = run_tool(module, args)
    return args, rc, out, err


def run_rfsend(module, orders):
    """Sends `orders` with rfsend, which hides a key in its transcript, its JSON and its
    messages; on its standard input where it takes them there, so that a key stays out of the
    process list, which every local user sees."""
    program = tool_path(module, 'rfsend')
    args = [program, '--wait', '--json'] + line_options(module)
    from_input = takes_option(module, program, '--orders-from')
    if from_input:
        args.extend(['--orders-from', '-'])
    args.extend(['--', module.params['port'], speed_mode_text(module) or DEFAULT_SPEED_MODE])
    if not from_input:
        args.extend(orders)
        return (args,) + run_tool(module, args)
    return (args,) + run_tool(module, args, data=''.join(order + '\n' for order in orders))


def load(module, result, save):
    """Brings the module to the task's parameters or profile with rfconfig --load."""
    params = module.params
    if params['parameters'] is not None:
        profile = write_profile(module, task_parameters(module))
        try:
            args, rc, out, err = run_rfconfig(module, profile, True, save)
        finally:
            os.remove(profile)
    else:
        profile = None
        args, rc, out, err = run_rfconfig(module, params['profile'], params['force'], save)

    report = json_output(out)
    if not isinstance(report, dict):
        report = {}
    changes = changes_of(report)
    result.update(
        changed=bool(report.get('changed')) or bool(changes),
        set=changes,
        unchanged=report.get('unchanged') or [],
        skipped_parameters=report.get('skipped') or {},
        transcript=err.splitlines(),
    )
    if isinstance(report.get('refused'), dict):
        result['refused'] = report['refused']
    # --check says that the module differs with status 1, as diff does.
    differs = module.check_mode and rc == 1
    if rc != 0 and not differs:
        # A half-done run reports what it set: the task changed the module all the same.
        fail_with_tool(module, 'rfconfig', args, rc, out, err, profile_path=profile, **result)
    if differs:
        result['changed'] = True
    if not report:
        module.fail_json(msg='rfconfig printed no JSON report', rc=rc, cmd=args, stdout=out,
                         stderr=err)


def send(module, result, orders):
    """The orders (a key, a save) through rfsend, after what rfconfig did."""
    args, rc, out, err = run_rfsend(module, orders)
    result['transcript'] = result['transcript'] + err.splitlines()
    if rc != 0:
        fail_with_tool(module, 'rfsend', args, rc, out, err, **result)


def main():
    hide_keys_in_arguments()
    argument_spec = line_argument_spec()
    argument_spec.update(remote_argument_spec())
    argument_spec.update(
        port=dict(type='str', required=True),
        parameters=dict(type='dict'),
        profile=dict(type='path'),
        key=dict(type='str', no_log=True),
        write=dict(type='str', default='true', choices=['true', 'false', 'always']),
        force=dict(type='bool', default=False),
    )
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[('parameters', 'profile')],
        required_one_of=[('parameters', 'profile', 'key')],
        supports_check_mode=True,
    )
    params = module.params
    write = write_mode(module)
    key = checked_key(module)
    result = dict(changed=False, set={}, unchanged=[], skipped_parameters={}, transcript=[])

    if params['parameters'] is not None or params['profile'] is not None:
        # With a key, the one wr comes after it, and saves both.
        load(module, result, save=write != 'never' and key is None)
    saved = write != 'never' and key is None and bool(result['set'])

    if key is not None:
        # KY cannot be read back: whether it differs is never known, so it is set every time.
        result['changed'] = True
        result['set']['ky'] = dict(to=HIDDEN)
        if not module.check_mode:
            send(module, result, ['atky' + key] + (['atwr'] if write != 'never' else []))
    elif write == 'always' and not saved and not module.check_mode:
        # What the module has may be unsaved (a task with write: false, or rfsend): saved
        # values cannot be read, so this saves whether or not anything differs.
        send(module, result, ['atwr'])

    moved = sorted(name for name in result['set'] if name in REACH)
    if moved and params['remote'] is None:
        module.warn('%s %s only this module, not the nodes that hear it: they stay on the old '
                    'values, out of its reach; rftools.xbee.network moves them all with it'
                    % (', '.join(moved), 'would change' if module.check_mode else 'changed'))

    if module._diff:
        changes = result['set']
        where = params['port'] + (' remote ' + params['remote'] if params['remote'] else '')
        result['diff'] = dict(
            before_header=where, after_header=where,
            before=dict((name, change.get('from')) for name, change in changes.items()
                        if name != 'ky'),
            after=dict((name, change.get('to')) for name, change in changes.items()))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
