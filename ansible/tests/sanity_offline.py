"""ansible-test sanity without the network.

ansible-test runs most sanity tests itself; those that take a checker from pip, each in a
virtual environment of its own, cannot run offline. It runs every other test, and this runs
each of those checkers directly instead, with Debian's packages and ansible-test's own
settings, and says which. antsibull-changelog is no Debian package: the changelog's fragments
are held by tests/changelog_lint.py instead.

Usage: /usr/bin/python3 sanity_offline.py   (in ansible_collections/NAMESPACE/NAME, which is the
collection; ends with 1 when a test fails)
"""

import glob
import json
import os
import subprocess
import sys

import ansible_test
from ansible.release import __version__ as ansible_version

PYTHON = sys.executable
HERE = os.path.dirname(os.path.abspath(__file__))
SANITY = os.path.join(os.path.dirname(ansible_test.__file__), '_util', 'controller', 'sanity')
# What ansible-test's pep8 ignores (its pep8/current-ignore.txt) and its line length.
PEP8_IGNORE = 'E402,W503,W504,E741'
MAX_LINE = '160'


def collection_paths():
    """The collection's Python files and YAML files, as ansible-test finds them."""
    python = sorted(glob.glob('plugins/**/*.py', recursive=True) +
                    glob.glob('tests/**/*.py', recursive=True))
    yaml = sorted(path for path in glob.glob('**/*.yml', recursive=True) +
                  glob.glob('**/*.yaml', recursive=True) if not path.startswith('tests/output/'))
    return python, yaml


def run(args, env=None, data=None, errors_only=False):
    """(status, output) of a checker; with `errors_only`, its standard error alone."""
    environ = dict(os.environ, **(env or {}))
    done = subprocess.run(args, input=data, capture_output=True, text=True, env=environ,
                          check=False)
    return done.returncode, ((done.stdout if not errors_only else '') + done.stderr).strip()


def ignored(test):
    """The lines of the ignore file of this ansible-core for `test`: (path, code)."""
    version = '.'.join(ansible_version.split('.')[:2])
    found = set()
    path = os.path.join('tests', 'sanity', 'ignore-%s.txt' % version)
    if os.path.exists(path):
        with open(path, encoding='utf-8') as handle:
            for line in handle:
                words = line.split('#', 1)[0].split()
                if len(words) == 2 and words[1].startswith(test + ':'):
                    found.add((words[0], words[1].split(':', 1)[1]))
    return found


def collection_env():
    root = os.path.abspath(os.path.join(os.getcwd(), '..', '..', '..'))
    return dict(ANSIBLE_COLLECTIONS_PATH=root, PYTHONPATH=root)


def ansible_doc(namespace, modules):
    faults = []
    for module in modules:
        rc, output = run(['ansible-doc', '-t', 'module', '%s.%s' % (namespace, module)],
                         env=collection_env(), errors_only=True)
        if rc != 0 or output:
            faults.append('%s: %s' % (module, output.splitlines()[-1] if output else rc))
    return faults


def changelog():
    rc, output = run([PYTHON, os.path.join(HERE, 'changelog_lint.py'), '.'])
    return output.splitlines() if rc else []


def imports(namespace):
    faults = []
    for path in sorted(glob.glob('plugins/**/*.py', recursive=True)):
        name = 'ansible_collections.%s.%s' % (namespace, path[:-3].replace('/', '.'))
        rc, output = run([PYTHON, '-c', 'import importlib, sys; importlib.import_module(sys.argv[1])',
                          name], env=collection_env())
        if rc != 0:
            faults.append('%s: %s' % (path, output.splitlines()[-1]))
    return faults


def pep8(python):
    rc, output = run(['pycodestyle', '--max-line-length', MAX_LINE, '--config', '/dev/null',
                      '--ignore', PEP8_IGNORE] + python)
    return output.splitlines() if rc else []


def pylint(python):
    env = collection_env()
    env['PYTHONPATH'] += os.pathsep + os.path.join(SANITY, 'pylint', 'plugins')
    rc, output = run([PYTHON, '-m', 'pylint', '--jobs', '0', '--reports', 'n',
                      '--max-line-length', MAX_LINE, '--max-complexity', '20',
                      '--rcfile', os.path.join(SANITY, 'pylint', 'config', 'collection.cfg'),
                      '--load-plugins', 'pylint.extensions.mccabe', '--output-format', 'text',
                      '--score', 'n'] + [path for path in python if path.startswith('plugins/')],
                     env=env)
    return output.splitlines() if rc else []


def runtime_metadata():
    rc, output = run([PYTHON, os.path.join(SANITY, 'code-smell', 'runtime-metadata.py'),
                      'meta/runtime.yml'], env=collection_env())
    return output.splitlines() if rc or output else []


def validate_modules(namespace, version):
    modules = sorted(glob.glob('plugins/modules/*.py'))
    rc, output = run([PYTHON, os.path.join(SANITY, 'validate-modules', 'validate.py'),
                      '--format', 'json', '--arg-spec', '--collection',
                      'ansible_collections/' + namespace.replace('.', '/'),
                      '--collection-version', version] + modules, env=collection_env())
    try:
        reports = json.loads(output)
    except ValueError:
        return [output] if rc else []
    skip = ignored('validate-modules')
    return ['%s:%s:%s: %s: %s' % (path, error.get('line'), error.get('column'), error['code'],
                                  error['msg'])
            for path, report in sorted(reports.items())
            for error in report.get('errors', []) if (path, error['code']) not in skip]


def yamllint(python, yaml):
    rc, output = run([PYTHON, os.path.join(SANITY, 'yamllint', 'yamllinter.py')],
                     data='\n'.join(yaml + [path for path in python if path.startswith('plugins/')]))
    try:
        messages = json.loads(output).get('messages', [])
    except ValueError:
        return [output] if rc or output else []
    return ['%s:%s:%s: %s' % (m['path'], m['line'], m['column'], m['message']) for m in messages]


def main():
    import yaml as pyyaml
    with open('galaxy.yml', encoding='utf-8') as handle:
        galaxy = pyyaml.safe_load(handle)
    namespace = '%s.%s' % (galaxy['namespace'], galaxy['name'])
    modules = sorted(os.path.basename(path)[:-3] for path in glob.glob('plugins/modules/*.py'))
    python, yaml = collection_paths()
    # Each test that ansible-test takes from pip, and what runs here instead.
    direct = [
        ('ansible-doc', 'ansible-doc -t module for each module', lambda: ansible_doc(namespace, modules)),
        ('changelog', 'tests/changelog_lint.py (antsibull-changelog is not in Debian)', changelog),
        ('import', 'each plugin imported by Debian\'s Python, with Ansible alone', lambda: imports(namespace)),
        ('pep8', 'Debian\'s pycodestyle, with ansible-test\'s settings', lambda: pep8(python)),
        ('pylint', 'Debian\'s pylint, with ansible-test\'s collection.cfg', lambda: pylint(python)),
        ('runtime-metadata', 'ansible-test\'s runtime-metadata.py, with Debian\'s voluptuous', runtime_metadata),
        ('validate-modules', 'ansible-test\'s validate.py, with Debian\'s voluptuous',
         lambda: validate_modules(namespace, galaxy['version'])),
        ('yamllint', 'ansible-test\'s yamllinter.py, with Debian\'s yamllint', lambda: yamllint(python, yaml)),
    ]
    failed = 0
    skips = []
    for name, dummy, dummy2 in direct:
        skips.extend(['--skip-test', name])
    rc, output = run(['ansible-test', 'sanity', '--local', '--python-interpreter', PYTHON] + skips)
    print(output)
    ran = [line for line in output.splitlines() if line.startswith('Running sanity test')]
    if rc != 0 or 'WARNING: Skipping sanity test' in output:
        print('FAILED: ansible-test sanity')
        failed += 1
    else:
        print('ok: ansible-test sanity ran %d tests' % len(ran))
    for name, how, check in direct:
        faults = check()
        for fault in faults:
            print('    ' + fault)
        print('%s: %s, run directly: %s' % ('FAILED' if faults else 'ok', name, how))
        failed += bool(faults)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
