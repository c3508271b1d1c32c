# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the repository)

# What the modules share: the options that reach a module, the command line of an rftools
# program built from them, and a failure that carries the program's own message and status.

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os

from ansible.module_utils.six import integer_types, string_types

PROFILE_FORMAT = 'rftools-profile'
PROFILE_VERSION = 1

# The exit statuses of the programs that say no more than their status.
STATUS_MEANING = {
    1: 'the module differs from the profile',
    2: 'a usage error or a refused profile; nothing was sent',
    3: 'the module refused a value; the others were set',
    4: 'the module did not answer within the timeout',
    255: 'the port could not be opened, was not a serial port, was in use or was lost',
}


def line_argument_spec():
    """The options of every module that reaches a module (doc fragment rftools.xbee.line)."""
    return dict(
        port=dict(type='str'),
        speed_mode=dict(type='raw'),
        api_mode=dict(type='int', default=0, choices=[0, 1, 2]),
        remote=dict(type='str'),
        timeout=dict(type='int'),
        rftools_bin_dir=dict(type='path'),
    )


def speed_mode_text(module):
    """The speed mode as the programs take it: YAML may have made a number of it."""
    speed = module.params['speed_mode']
    if speed is None:
        return None
    if isinstance(speed, bool) or not isinstance(speed, integer_types + string_types):
        module.fail_json(msg='speed_mode: %r is no speed mode (0 to 7, a bit rate such as '
                             '9600, or auto)' % (speed,))
    text = str(speed).strip()
    if not text:
        module.fail_json(msg='speed_mode: an empty text is no speed mode')
    return text


def tool_path(module, name):
    """The path of program `name`: in rftools_bin_dir when given, else on the PATH."""
    bin_dir = module.params['rftools_bin_dir']
    if bin_dir is None:
        return module.get_bin_path(name, required=True)
    path = os.path.join(bin_dir, name)
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        module.fail_json(msg='rftools_bin_dir: %s has no program %s' % (bin_dir, name))
    return path


def line_arguments(module):
    """The options and arguments that reach the module, for the end of a command line."""
    params = module.params
    args = []
    if params['api_mode'] == 1:
        args.append('--api')
    elif params['api_mode'] == 2:
        args.append('--api=escaped')
    if params['remote'] is not None:
        args.extend(['--remote', params['remote']])
    if params['timeout'] is not None:
        args.extend(['--timeout', str(params['timeout'])])
    # A port is never taken for an option, whatever its name.
    args.extend(['--', params['port']])
    speed = speed_mode_text(module)
    if speed is not None:
        args.append(speed)
    return args


def run_tool(module, args):
    """Runs a program; its standard error is the transcript, and its last line the error."""
    rc, out, err = module.run_command(args, environ_update=dict(LC_ALL='C'))
    return rc, out, err


def last_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ''


def failure_message(name, rc, err):
    """What a failed run of program `name` says: its own error line, with the status."""
    line = last_line(err)
    if rc < 0:
        return '%s was stopped by signal %d' % (name, -rc)
    if rc > 128 and rc < 255:
        return '%s was stopped by signal %d%s' % (name, rc - 128, ': ' + line if line else '')
    if rc in (3, 4):
        # The transcript ends these runs, not an error line: the status says what went wrong.
        return '%s: %s (status %d)%s' % (name, STATUS_MEANING[rc], rc,
                                         '; its last line: ' + line if line else '')
    if line:
        return line
    return '%s ended with status %d: %s' % (name, rc, STATUS_MEANING.get(rc, 'unknown status'))


def fail_with_tool(module, name, args, rc, out, err, **result):
    """Fails the task with the program's own message and status, and what it showed."""
    module.fail_json(msg=failure_message(name, rc, err), rc=rc, cmd=args,
                     stdout=out, stderr=err, **result)


def json_output(text):
    """The JSON document that a program printed on standard output, or None."""
    try:
        return json.loads(text)
    except ValueError:
        return None


def read_profile(module, path):
    """A saved profile, checked for its format and version as the programs check it."""
    try:
        with open(path, 'rb') as handle:
            text = handle.read().decode('utf-8')
    except (IOError, OSError) as error:
        module.fail_json(msg='profile: cannot read %s: %s' % (path, error.strerror or error))
    except UnicodeDecodeError:
        module.fail_json(msg='profile: %s is not UTF-8 text' % path)
    try:
        profile = json.loads(text)
    except ValueError as error:
        module.fail_json(msg='profile: %s is no JSON document: %s' % (path, error))
    if not isinstance(profile, dict) or profile.get('format') != PROFILE_FORMAT:
        module.fail_json(msg='profile: %s is no rftools profile (its "format" is not "%s")'
                             % (path, PROFILE_FORMAT))
    if profile.get('version') != PROFILE_VERSION:
        module.fail_json(msg='profile: %s has version %r; this collection reads version %d'
                             % (path, profile.get('version'), PROFILE_VERSION))
    if not isinstance(profile.get('parameters'), dict):
        module.fail_json(msg='profile: %s has no "parameters" object' % path)
    return profile
