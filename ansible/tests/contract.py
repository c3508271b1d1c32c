"""The stand-in's outputs held to the real programs' (a contract test).

The endings playbooks run a stand-in (tests/fake/rfconfig, also as rfsend and rfnet) that
prints what each task tells it: FAKE_JSON, FAKE_CHECK_JSON and FAKE_ERROR. This runs the real
programs of BIN_DIR against modules that rfsim plays, in the situations those tasks stand for,
and holds every such output of the playbooks to what the real program printed:

- a JSON document to the form of the real one: the same members (a member the real program
  always gives is there, none it never gives), each of the same kind; objects keyed by address
  or by parameter name are maps, whatever their keys; null stands where the real one has a text
  (the JSON rule: an answer that did not come);
- a text (rfnet's --check of the first release) and each line of FAKE_ERROR to the lines that
  the real program printed, addresses, quoted texts, paths and numbers aside.

Usage: python3 contract.py BIN_DIR WORK   (prints a line for each sample; ends with 1 on any fault)
"""

import json
import os
import re
import subprocess
import sys
import time

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
BOOKS = ('endings.yml', 'network_endings.yml')
ADDRESS = re.compile(r'^([0-9A-F]{16}|local)$')
NAME = re.compile(r'^[a-z][a-z0-9]$')


class Sims(object):
    """The rfsim modules of the run, stopped at the end."""

    def __init__(self, bin_dir, work):
        self.bin_dir, self.work, self.pids = bin_dir, work, []

    def start(self, name, *options):
        link = os.path.join(self.work, name)
        out = subprocess.run([os.path.join(self.bin_dir, 'rfsim'), '--daemon', '--link', link] +
                             list(options), capture_output=True, text=True, check=True).stdout
        self.pids.append(int(out.split()[1]))
        return link

    def stop(self):
        for pid in self.pids:
            try:
                os.kill(pid, 15)
            except OSError:
                pass


def run(bin_dir, program, args):
    done = subprocess.run([os.path.join(bin_dir, program)] + args, capture_output=True,
                          text=True, check=False)
    return done.returncode, done.stdout, done.stderr


def profile(work, name, parameters):
    path = os.path.join(work, name + '.json')
    with open(path, 'w', encoding='utf-8') as handle:
        json.dump(dict(format='rftools-profile', version=1, identity={}, parameters=parameters),
                  handle)
    return path


def real_outputs(bin_dir, work):
    """What the real programs print, by the command a sample stands for: {command: {"json":
    [documents], "lines": set of line forms}}."""
    sims = Sims(bin_dir, work)
    real = {}

    def keep(command, rc, out, err):
        entry = real.setdefault(command, dict(json=[], lines=set()))
        for text in (out, err):
            entry['lines'].update(form(line) for line in text.splitlines() if line.strip())
        try:
            entry['json'].append(json.loads(out))
        except ValueError:
            pass
        return rc

    def tool(command, program, args):
        keep(command, *run(bin_dir, program, args))

    try:
        # rfconfig --load: a change, then none, a refused value, a module silent halfway, a
        # port that is not there; and the same with --check.
        module = sims.start('contract-module')
        change = profile(work, 'contract-change', {'ni': 'kitchen', 'id': '1234'})
        load = ['--load', change, '--json', '--force', '--', module, '3']
        tool('rfconfig', 'rfconfig', ['--check'] + load)
        tool('rfconfig', 'rfconfig', load)
        tool('rfconfig', 'rfconfig', load)
        refused = profile(work, 'contract-refused', {'ni': 'cellar', 'pl': '9', 'id': '2001'})
        tool('rfconfig', 'rfconfig', ['--load', refused, '--json', '--force', '--', module, '3'])
        silent = sims.start('contract-silent', '--silent-after', '4')
        halfway = profile(work, 'contract-halfway', {'ni': 'cellar', 'dl': '5'})
        halfway_load = ['--load', halfway, '--json', '--force', '--timeout', '500', '--']
        tool('rfconfig', 'rfconfig', halfway_load + [silent, '3'])
        tool('rfconfig', 'rfconfig', halfway_load + [os.path.join(work, 'contract-none'), '3'])
        if os.path.exists(os.path.join(bin_dir, 'rfnet')):
            # rfnet on a network of three nodes: list, the check as JSON and as text, a change;
            # then on a network whose third node is out of reach.
            gateway = sims.start('contract-gateway', '--ap', '1', '--nodes', '3', '--bd', '7')
            tool('rfnet list', 'rfnet', ['list', '--json', gateway, '7'])
            check = ['set', '--check', '--json', gateway, '7', 'id=2001']
            tool('rfnet set --check', 'rfnet', check)
            tool('rfnet set --check', 'rfnet', ['set', '--check', gateway, '7', 'id=2001'])
            tool('rfnet set', 'rfnet', ['set', '--json', gateway, '7', 'id=2001'])
            tool('rfnet set --check', 'rfnet', check)
            away = sims.start('contract-away', '--ap', '1', '--nodes', '3', '--bd', '7',
                              '--unreachable', '3')
            tool('rfnet set --check', 'rfnet', ['set', '--check', '--json', away, '7', 'id=2001'])
            tool('rfnet set', 'rfnet', ['set', '--json', away, '7', 'id=2001'])
            tool('rfnet set', 'rfnet', ['set', '--json', '--partial', away, '7', 'id=2001'])
    finally:
        sims.stop()
    time.sleep(0.2)
    return real


def form(line):
    """A line with what differs from one run to the next taken out."""
    line = re.sub(r'^at[a-z][a-z0-9].*$', 'AT', line.strip())
    line = re.sub(r'^[a-z][a-z0-9]: ', 'NAME: ', line)
    line = re.sub(r'"(?:[^"\\]|\\.)*"', '"S"', line)
    line = re.sub(r'\b[0-9A-Fa-f]{16}\b', 'ADDR', line)
    line = re.sub(r'/\S+', 'PATH', line)
    return re.sub(r'\d+', 'N', line)


def shape(value):
    """The form of a JSON value: its kind, and for a record its members, for a map or a list
    the form of its values (None: none seen)."""
    if isinstance(value, dict):
        if value and all(ADDRESS.match(key) or NAME.match(key) for key in value):
            return ('map', merged([shape(member) for member in value.values()]))
        if not value:
            return ('map', None)
        return ('record', dict((key, shape(member)) for key, member in value.items()))
    if isinstance(value, list):
        return ('list', merged([shape(member) for member in value]))
    if value is None:
        return ('null',)
    return (type(value).__name__,)


def merged(shapes):
    """The form of values that had the forms `shapes`; a record's member seen in every one is
    kept as always there."""
    shapes = [each for each in shapes if each is not None and each[0] != 'null']
    if not shapes:
        return None
    kinds = set(each[0] for each in shapes)
    if kinds == {'map', 'record'}:
        shapes = [each for each in shapes if each[0] == 'record']
        kinds = {'record'}
    if len(kinds) > 1:
        return ('any',)
    kind = kinds.pop()
    if kind in ('map', 'list'):
        return (kind, merged([each[1] for each in shapes]))
    if kind == 'record':
        keys = set(key for each in shapes for key in each[1])
        always = set.intersection(*[set(each[1]) for each in shapes])
        return ('record', dict((key, merged([each[1][key] for each in shapes if key in each[1]]))
                               for key in keys), always)
    return shapes[0]


def faults(sample, real, where='the document'):
    """How the form `sample` departs from the real form `real`."""
    if real is None or real[0] == 'any' or sample[0] == 'null':
        return []
    if sample[0] == 'map' and real[0] == 'record' and sample[1] is None:
        sample = ('record', {})
    if sample[0] != real[0]:
        return ['%s: a %s where the real program gives a %s' % (where, sample[0], real[0])]
    if sample[0] in ('map', 'list'):
        return [] if sample[1] is None else faults(sample[1], real[1], where + "'s members")
    if sample[0] == 'record':
        found = []
        for key in sorted(set(sample[1]) - set(real[1])):
            found.append('%s: "%s", which the real program never gives' % (where, key))
        for key in sorted(real[2] - set(sample[1])):
            found.append('%s: no "%s", which the real program always gives' % (where, key))
        for key in sorted(set(sample[1]) & set(real[1])):
            found.extend(faults(sample[1][key], real[1][key], '%s.%s' % (where, key)))
        return found
    return []


def samples():
    """(where, command, kind, text) of every output that the endings playbooks give the
    stand-in."""
    found = []
    for book in BOOKS:
        with open(os.path.join(HERE, 'playbooks', book), encoding='utf-8') as handle:
            plays = yaml.safe_load(handle)
        for play in plays:
            for task in play.get('tasks', []):
                env = task.get('environment') or {}
                module = next((key for key in task if key.startswith('rftools.xbee.')), None)
                if module is None:
                    continue
                program = {'rftools.xbee.config': 'rfconfig',
                           'rftools.xbee.network_info': 'rfnet list',
                           'rftools.xbee.network': 'rfnet set'}[module]
                where = '%s: %s' % (book, task['name'])
                for name, command in (('FAKE_JSON', program),
                                      ('FAKE_CHECK_JSON', program + ' --check')):
                    if env.get(name):
                        if program == 'rfconfig':
                            command = 'rfconfig'
                        found.append((where, command, 'output', env[name]))
                if env.get('FAKE_ERROR'):
                    found.append((where, program, 'error', env['FAKE_ERROR']))
    return found


def check(real):
    failed = 0
    for where, command, kind, text in samples():
        if command not in real:
            print('skipped: %s (%s was not run)' % (where, command))
            continue
        document = None
        if kind == 'output':
            try:
                document = json.loads(text)
            except ValueError:
                document = None
        if document is not None:
            found = faults(shape(document), merged([shape(each) for each in real[command]['json']]))
        else:
            found = ['a line the real program never prints: %s' % line
                     for line in text.splitlines()
                     if line.strip() and form(line) not in real[command]['lines']]
        for fault in found:
            print('    ' + fault)
        print('%s: %s (%s)' % ('FAILED' if found else 'ok', where, command))
        failed += bool(found)
    return failed


def main():
    bin_dir, work = sys.argv[1:3]
    return 1 if check(real_outputs(bin_dir, work)) else 0


if __name__ == '__main__':
    sys.exit(main())
