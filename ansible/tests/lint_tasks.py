"""ansible-lint, with every task's options held to the modules' argument specs.

The collection's .ansible-lint makes the args rule fatal. ansible-lint cannot see
module_defaults, so a task that takes a required option (port) from them draws "missing required
arguments" or "one of the following is required": those alone are passed over, and counted.
Everything else fails: an unknown option, a value of the wrong type or outside its choices, two
options that exclude each other.

Usage: python3 lint_tasks.py [PATH]...   (in the collection, with ansible-lint on the PATH and
ANSIBLE_COLLECTIONS_PATH naming the ansible_collections folder that holds it)
"""

import json
import subprocess
import sys

FROM_DEFAULTS = ('missing required arguments: ', 'one of the following is required: ')


def main():
    done = subprocess.run(['ansible-lint', '--nocolor', '-q', '-f', 'codeclimate'] + sys.argv[1:],
                          capture_output=True, text=True, check=False)
    try:
        findings = json.loads(done.stdout or '[]')
    except ValueError:
        print(done.stdout + done.stderr)
        return 1
    if done.returncode not in (0, 2) or (done.returncode == 2 and not findings):
        print(done.stdout + done.stderr)
        return 1
    passed_over = 0
    faults = 0
    for finding in findings:
        if finding['check_name'] == 'args[module]' and \
                finding['description'].startswith(FROM_DEFAULTS):
            passed_over += 1
            continue
        faults += 1
        print('%s:%s: %s: %s' % (finding['location']['path'],
                                 finding['location'].get('lines', {}).get('begin'),
                                 finding['check_name'], finding['description']))
    print('ansible-lint: %d fault(s); %d option(s) left to module_defaults passed over'
          % (faults, passed_over))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
