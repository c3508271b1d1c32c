# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

# What the modules share: the options that reach a module, the command line of an rftools
# program built from them, and a failure that carries the program's own reason, in the task's
# words, with its status.

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os
import re
import time

from ansible.module_utils.six import integer_types, string_types

PROFILE_FORMAT = 'rftools-profile'
PROFILE_VERSION = 1

# How long a task waits for another program's lock on its port, by default: long enough for the
# other tasks on one gateway's port (each a few seconds) to take their turns.
LOCK_WAIT_DEFAULT = 120
LOCK_WAIT_MAX = 3600

# Encryption keys: write-only on the module, never in a file, never in a log.
KEYS = ('ky', 'nk')
# What decides which modules hear each other: a change of one on a gateway's own module alone
# leaves its nodes on the old values, out of its reach.
REACH = ('id', 'ch', 'mm', 'ee', 'ky')
# What stands in a task's parameters for a key's value once AnsibleModule has read them.
HIDDEN = '********'

# The exit statuses of the programs that say no more than their status.
STATUS_MEANING = {
    1: 'the module differs from the values asked for',
    2: 'a usage error or a refused profile; nothing was sent',
    3: 'the module refused a value; the others were set',
    4: 'the module did not answer within the timeout',
    255: 'the port could not be opened, was not a serial port, was in use or was lost',
}

# The lines of a transcript that say why a run failed, as opposed to the lines sent and the
# module's answers: the first line that is one of these is the reason.
REASON_LINES = (
    re.compile(r': refused by the module'),
    re.compile(r'^No answer from '),
    re.compile(r'^No remote module answered'),
    re.compile(r'^Unable to '),
    re.compile(r'^The serial port '),
    re.compile(r'^The device '),
    re.compile(r'^Only members of the group '),
    re.compile(r'^You lack permission '),
    re.compile(r'^The module '),
    re.compile(r'^The remote module '),
)
# Lines that go on from a reason, saying what to do about it.
HINT_AFTER = (
    re.compile(r'^No answer from '),
    re.compile(r'^Unable to open '),
)
REFUSED_ANY = REASON_LINES[0]
NO_ANSWER = re.compile(r'^No (answer from|remote module answered)')
IN_USE = re.compile(r'^The serial port (?P<port>.*) is in use by another program(?P<who>.*)$')
# "NAME: "FROM" -> "TO": refused by the module", as rfconfig reports a refused value.
REFUSED = re.compile(r'^(?P<name>[A-Za-z][A-Za-z0-9]): "(?P<old>.*)" -> "(?P<new>.*)": '
                     r'refused by the module$')


def line_argument_spec():
    """The options of every module that reaches a module (doc fragment rftools.xbee.line)."""
    return dict(
        port=dict(type='str'),
        speed_mode=dict(type='raw'),
        api_mode=dict(type='int', default=0, choices=[0, 1, 2]),
        timeout=dict(type='int'),
        lock_wait=dict(type='int', default=LOCK_WAIT_DEFAULT),
        rftools_bin_dir=dict(type='path'),
    )


def remote_argument_spec():
    """The option of the modules that also reach a remote node (rftools.xbee.line.remote)."""
    return dict(remote=dict(type='str'))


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


def lock_wait(module):
    seconds = module.params['lock_wait']
    if seconds < 0 or seconds > LOCK_WAIT_MAX:
        module.fail_json(msg='lock_wait: %d is out of range (0 to %d seconds)'
                             % (seconds, LOCK_WAIT_MAX))
    return seconds


def tool_path(module, name):
    """The path of program `name`: in rftools_bin_dir when given, else on the PATH."""
    bin_dir = module.params['rftools_bin_dir']
    if bin_dir is None:
        path = module.get_bin_path(name)
        if path is None:
            module.fail_json(msg='%s is not on the PATH of the managed host: install the rftools '
                                 'programs there, or give rftools_bin_dir, the folder that holds '
                                 'them' % name)
        return path
    path = os.path.join(bin_dir, name)
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        module.fail_json(msg='rftools_bin_dir: %s has no program %s' % (bin_dir, name))
    return path


def line_options(module, api_always=False):
    """The options that say how to reach the module, and which node.

    With `api_always` the program talks API mode in any case (rfnet), and says so of AP=2 only."""
    params = module.params
    args = []
    if params['api_mode'] == 2:
        args.append('--api=escaped')
    elif params['api_mode'] == 1 and not api_always:
        args.append('--api')
    if params.get('remote') is not None:
        args.extend(['--remote', params['remote']])
    if params['timeout'] is not None:
        args.extend(['--timeout', str(params['timeout'])])
    args.extend(['--lock-wait', str(lock_wait(module))])
    return args


def line_place(module):
    """The port and speed mode, after "--": a port is never taken for an option."""
    args = ['--', module.params['port']]
    speed = speed_mode_text(module)
    if speed is not None:
        args.append(speed)
    return args


def line_arguments(module):
    """The options and arguments that reach the module, for the end of a command line."""
    return line_options(module) + line_place(module)


def takes_option(module, program, option):
    """Whether `program` has `option` (rftools 1.0.0 as first released has neither --lock-wait
    nor rfsend's --orders-from)."""
    rc, out, dummy = module.run_command([program, '--help'], environ_update=dict(LC_ALL='C'))
    return rc == 0 and option in out


def run_tool(module, args, clock=time, data=None):
    """Runs a program, `data` on its standard input when given; its standard error is the
    transcript, with its reason when it fails.

    A program without --lock-wait is run again while another program holds the port (its
    open fails before anything is sent), until lock_wait has passed."""
    run = dict(environ_update=dict(LC_ALL='C'))
    if data is not None:
        run['data'] = data
    if '--lock-wait' in args and not takes_option(module, args[0], '--lock-wait'):
        at = args.index('--lock-wait')
        seconds = int(args[at + 1])
        args = args[:at] + args[at + 2:]
        deadline = clock.time() + seconds
        while True:
            rc, out, err = module.run_command(args, **run)
            if rc != 255 or not any(IN_USE.match(line) for line in nonblank_lines(err)) or \
                    clock.time() >= deadline:
                return rc, out, err
            clock.sleep(min(1.0, max(0.0, deadline - clock.time())))
    rc, out, err = module.run_command(args, **run)
    return rc, out, err


def nonblank_lines(text):
    return [line for line in text.splitlines() if line.strip()]


# A program's options and commands in a line, as a task says them.
TASK_WORDS = (
    (re.compile(r'\brfsend --wait \S+ \S+ atap([0-2]) atwr\b'),
     r'a task of rftools.xbee.config with api_mode 0 and parameters {ap: "\1"}'),
    (re.compile(r'--api=escaped\b'), 'api_mode 2'),
    (re.compile(r'--api\b'), 'api_mode 1'),
    (re.compile(r'--timeout\b'), 'timeout'),
    (re.compile(r'--lock-wait\b'), 'lock_wait'),
    (re.compile(r'--remote\b'), 'remote'),
    (re.compile(r'--force\b'), 'force'),
    (re.compile(r'--partial\b'), 'partial'),
    (re.compile(r'--with-network\b'), 'with_network'),
    (re.compile(r'--no-write\b'), 'write false'),
)


def task_terms(line):
    """`line` with the programs' options named as the task's options."""
    for pattern, words in TASK_WORDS:
        line = pattern.sub(words, line)
    return line


def in_task_words(line, profile_path=None):
    """A program's line as the task gave it: a fault in the module's own temporary profile names
    the parameter (parameters.id) rather than the file and its column, and an option is named
    as the task's (api_mode, not --api)."""
    return task_terms(profile_words(line, profile_path))


def profile_words(line, profile_path):
    if profile_path and line.startswith(profile_path + ':'):
        rest = re.sub(r'^:\d+:\d+: ', '', line[len(profile_path):])
        named = re.match(r'^the value of "([^"]+)" (.*)$', rest)
        if named:
            return 'parameters.%s: the value %s' % (named.group(1), named.group(2))
        named = re.match(r'^"([^"]+)"[: ]+(.*)$', rest)
        if named:
            return 'parameters.%s: %s' % (named.group(1), named.group(2))
        return 'parameters: ' + rest
    refused = REFUSED.match(line)
    if refused and profile_path:
        return 'parameters.%s: the module refused "%s" (it keeps "%s")' % (
            refused.group('name').lower(), refused.group('new'), refused.group('old'))
    return line


def reason(err, rc=None):
    """The first line that says why the run failed, with the hint that goes with it; or ''.

    A refused value is why a run ended with 3 and silence why it ended with 4, whatever other
    reason came first."""
    lines = nonblank_lines(err)
    first = {3: REFUSED_ANY, 4: NO_ANSWER}.get(rc)
    candidates = [index for index, line in enumerate(lines) if first and first.search(line)]
    if not candidates:
        candidates = [index for index, line in enumerate(lines)
                      if any(pattern.search(line) for pattern in REASON_LINES)]
    if not candidates:
        return ''
    index = candidates[0]
    line = lines[index]
    # The line after "No answer ..." or "Unable to open ..." says what to do, where it ends the
    # run's output or goes on from an open failure.
    if index + 1 < len(lines) and any(after.search(line) for after in HINT_AFTER) and (
            index + 2 == len(lines) or line.startswith('Unable to open ')):
        return '%s; %s' % (line, lines[index + 1])
    return line


def failure_message(name, rc, err, profile_path=None, waited=None):
    """What a failed run of program `name` says: the reason in its own words, mapped to the
    task's, with the status where the reason does not say it."""
    lines = nonblank_lines(err)
    why = reason(err, rc)
    if rc < 0:
        return '%s was stopped by signal %d' % (name, -rc)
    if 128 < rc < 255:
        return '%s was stopped by signal %d%s' % (name, rc - 128,
                                                  ': ' + task_terms(why) if why else '')
    in_use = IN_USE.match(why)
    if in_use and waited is not None:
        return ('port: %s is still in use by another program%s after lock_wait (%d s): another '
                'task or a terminal holds it' % (in_use.group('port'), in_use.group('who'),
                                                 waited))
    if rc == 2 and lines:
        # A usage error: the program refused the command line and sent nothing; its first line
        # says why.
        return in_task_words(lines[0], profile_path)
    if why:
        why = in_task_words(why, profile_path)
        if rc == 3:
            return '%s (status 3: the others were set)' % why
        if rc == 4:
            return '%s (status 4)' % why
        return why
    if rc in STATUS_MEANING:
        return '%s ended with status %d: %s%s' % (
            name, rc, STATUS_MEANING[rc],
            '; its last line: ' + task_terms(lines[-1]) if lines else '')
    if lines:
        return '%s ended with status %d: %s' % (name, rc, task_terms(lines[-1]))
    return '%s ended with status %d' % (name, rc)


def fail_with_tool(module, name, args, rc, out, err, profile_path=None, **result):
    """Fails the task with the program's own reason and status, and what it showed."""
    module.fail_json(msg=failure_message(name, rc, err, profile_path,
                                         module.params.get('lock_wait')),
                     rc=rc, cmd=args, stdout=out, stderr=err, **result)


def json_output(text):
    """The JSON document that a program printed on standard output, or None."""
    try:
        return json.loads(text)
    except ValueError:
        return None


def check_parameter_names(module, option, names):
    """Lower-case parameter names, each two letters or a letter and a digit."""
    checked = []
    for name in names:
        key = str(name).lower()
        if not re.match(r'^[a-z][a-z0-9]$', key):
            module.fail_json(msg='%s: %r is no parameter name (two letters, or a letter and a '
                                 'digit, such as ni or d0)' % (option, name))
        checked.append(key)
    return checked


def hide_keys_in_arguments(option='parameters'):
    """Replaces the value of a key (ky, nk) in the task's `option` before AnsibleModule reads the
    task's arguments.

    AnsibleModule logs a module's arguments on the managed host as it starts, and returns them
    at -vvv; a key there must never be the key itself. The module then refuses it by its name.
    Call it before AnsibleModule(): it rewrites the arguments where AnsibleModule takes them."""
    from ansible.module_utils import basic
    from ansible.module_utils.common.validation import check_type_dict
    arguments = basic._load_params()
    given = arguments.get(option) if isinstance(arguments, dict) else None
    if given is None:
        return
    try:
        given = check_type_dict(given)
    except (TypeError, ValueError):
        # AnsibleModule says what is wrong with it.
        return
    if any(str(name).lower() in KEYS for name in given):
        arguments[option] = dict((name, HIDDEN if str(name).lower() in KEYS else value)
                                 for name, value in given.items())
        basic._ANSIBLE_ARGS = json.dumps(dict(ANSIBLE_MODULE_ARGS=arguments)).encode('utf-8')


def task_parameters(module, option='parameters'):
    """The task's parameters by lower-case name, each value as text; keys refused by name."""
    parameters = {}
    given = module.params[option]
    for name, key in zip(given, check_parameter_names(module, option, given)):
        if key in KEYS:
            module.fail_json(msg='%s: %s is an encryption key, which is never given in %s (it '
                                 'would go into a file and the logs); give it as key, which '
                                 'hides it' % (option, key, option))
        if key in parameters:
            module.fail_json(msg='%s: %s is given twice' % (option, key))
        value = given[name]
        if isinstance(value, bool) or not isinstance(value, integer_types + string_types):
            module.fail_json(msg='%s: %s has the value %r; give it as text as the module '
                                 'shows it, quoted ("1")' % (option, key, value))
        parameters[key] = str(value)
    if not parameters:
        module.fail_json(msg='%s: no parameter to set' % option)
    return parameters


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


def changes_of(report):
    """What a report's `set` says was set, by name, each {"from": ..., "to": ...}.

    rfconfig gives an object by name; a list (of names, or of objects with a name) is taken too,
    so that a report that grows its form still counts what it set."""
    given = report.get('set') if isinstance(report, dict) else None
    if isinstance(given, dict):
        return dict((str(name), change if isinstance(change, dict) else {'to': change})
                    for name, change in given.items())
    changes = {}
    if isinstance(given, list):
        for entry in given:
            if isinstance(entry, dict) and entry.get('name') is not None:
                changes[str(entry['name'])] = dict(
                    (k, v) for k, v in entry.items() if k != 'name')
            elif isinstance(entry, string_types):
                changes[entry] = {}
    return changes
