"""Lays out ansible-test's sanity environments over the system's own checkers.

ansible-test gives each sanity test that needs a checker (pylint, pycodestyle, yamllint,
voluptuous ...) a virtual environment of its own, which it fills with pip from the network.
Where a test's environment is already there (it has its marker file), ansible-test takes it as
it is. This makes each of them, at the path that ansible-test computes, as a virtual
environment that sees the system's packages: Debian's python3-voluptuous, pylint,
pycodestyle and yamllint instead of pip's.

Usage: /usr/bin/python3 offline_venvs.py   (under the HOME that ansible-test then runs with)
"""

import json
import os
import subprocess
import sys

from ansible_test._internal.commands.sanity import hash_pip_commands
from ansible_test._internal.host_configs import NativePythonConfig
from ansible_test._internal.python_requirements import collect_requirements

# The tests that run in an environment of their own; import runs in two more (module, plugin),
# of which the one for modules needs nothing beyond the standard library, and ansible-test
# makes it itself without pip.
TESTS = ('ansible-doc', 'changelog', 'import', 'import.plugin', 'pep8', 'pylint',
         'runtime-metadata', 'validate-modules', 'yamllint')


def main():
    version = '%d.%d' % sys.version_info[:2]
    python = NativePythonConfig(version=version, path=sys.executable)
    root = os.path.expanduser('~/.ansible/test/venv')
    for name in TESTS:
        commands = collect_requirements(
            python=python, controller=True, virtualenv=False, command=None, ansible=False,
            cryptography=False, coverage=False, minimize=name.startswith('import.'),
            sanity=name)
        path = os.path.join(root, 'sanity.' + name, version, hash_pip_commands(commands))
        if os.path.exists(os.path.join(path, 'marker.txt')):
            continue
        subprocess.check_call([sys.executable, '-m', 'venv', '--system-site-packages',
                               '--without-pip', path])
        with open(os.path.join(path, 'meta.install.json'), 'w', encoding='utf-8') as meta:
            json.dump([command.serialize() for command in commands], meta, indent=4)
        # Whether PyYAML has libyaml, as ansible-test records it.
        libyaml = subprocess.run(
            [os.path.join(path, 'bin', 'python'), '-c', 'import yaml; print(yaml.__with_libyaml__)'],
            capture_output=True, text=True, check=False).stdout.strip() == 'True'
        with open(os.path.join(path, 'meta.yaml.json'), 'w', encoding='utf-8') as meta:
            json.dump(libyaml, meta)
        open(os.path.join(path, 'marker.txt'), 'w', encoding='utf-8').close()
        print('sanity.%s: %s' % (name, path))


if __name__ == '__main__':
    main()
