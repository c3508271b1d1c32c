"""Holds the changelog's fragments to what antsibull-changelog takes, for a machine without it.

Each fragment in changelogs/fragments is a YAML mapping of sections that changelogs/config.yaml
names (and its prelude and trivial sections) to a list of non-empty texts (the prelude: one
text), each with its ``literals`` closed.

Usage: python3 changelog_lint.py COLLECTION_DIR   (prints each fault, ends with 1 on any)
"""

import os
import sys

import yaml


def sections(config):
    names = set(section for section, dummy in config.get('sections') or [])
    names.update([config.get('prelude_section_name', 'release_summary'),
                  config.get('trivial_section_name', 'trivial')])
    return names


def entry_faults(where, text):
    if not isinstance(text, str) or not text.strip():
        return ['%s: an entry must be a non-empty text' % where]
    if text.count('``') % 2:
        return ['%s: a ``literal`` is not closed: %s' % (where, text)]
    return []


def fragment_faults(path, config):
    name = os.path.basename(path)
    if not name.endswith(('.yml', '.yaml')):
        return ['%s: a fragment is a .yml or .yaml file' % name]
    try:
        with open(path, encoding='utf-8') as handle:
            fragment = yaml.safe_load(handle)
    except (OSError, UnicodeDecodeError, yaml.YAMLError) as error:
        return ['%s: no YAML document: %s' % (name, error)]
    if not isinstance(fragment, dict) or not fragment:
        return ['%s: a fragment is a mapping of sections to entries' % name]
    faults = []
    known = sections(config)
    prelude = config.get('prelude_section_name', 'release_summary')
    for section, entries in fragment.items():
        where = '%s: %s' % (name, section)
        if section not in known:
            faults.append('%s: no section of changelogs/config.yaml' % where)
        elif section == prelude:
            faults.extend(entry_faults(where, entries))
        elif not isinstance(entries, list) or not entries:
            faults.append('%s: a section holds a list of entries' % where)
        else:
            for entry in entries:
                faults.extend(entry_faults(where, entry))
    return faults


def faults_of(collection):
    changelogs = os.path.join(collection, 'changelogs')
    with open(os.path.join(changelogs, 'config.yaml'), encoding='utf-8') as handle:
        config = yaml.safe_load(handle)
    folder = os.path.join(changelogs, config.get('notesdir', 'fragments'))
    faults = []
    for name in sorted(os.listdir(folder)):
        if not name.startswith('.'):
            faults.extend(fragment_faults(os.path.join(folder, name), config))
    return faults


def main():
    faults = faults_of(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
