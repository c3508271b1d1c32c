# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

# The collection's own metadata held together: this release in the changelog (in the format of
# antsibull-changelog, which is not at hand to lint it), every module in it and in the action
# group, with the short descriptions that the modules' documentation gives.

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import os

import pytest
import yaml

ROOT = os.path.join(os.path.dirname(__file__), '..', '..')
SECTIONS = ('release_summary', 'major_changes', 'minor_changes', 'breaking_changes',
            'deprecated_features', 'removed_features', 'security_fixes', 'bugfixes',
            'known_issues', 'trivial')


def load(*path):
    with open(os.path.join(ROOT, *path)) as handle:
        return yaml.safe_load(handle)


def modules():
    folder = os.path.join(ROOT, 'plugins', 'modules')
    found = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith('.py'):
            with open(os.path.join(folder, name)) as handle:
                source = handle.read()
            documentation = source.split("DOCUMENTATION = r'''", 1)[1].split("'''", 1)[0]
            found[name[:-3]] = yaml.safe_load(documentation)['short_description']
    return found


def test_this_release_is_in_the_changelog():
    version = load('galaxy.yml')['version']
    changelog = load('changelogs', 'changelog.yaml')
    assert set(changelog) == {'ancestor', 'releases'}
    release = changelog['releases'][version]
    assert set(release) <= {'changes', 'modules', 'plugins', 'objects', 'release_date',
                            'fragments'}
    assert set(release['changes']) <= set(SECTIONS)
    assert isinstance(release['changes']['release_summary'], str)
    for section, entries in release['changes'].items():
        if section != 'release_summary':
            assert entries and all(isinstance(entry, str) for entry in entries), section
    assert len(release['release_date']) == 10


def test_every_module_in_the_changelog_and_the_action_group():
    version = load('galaxy.yml')['version']
    release = load('changelogs', 'changelog.yaml')['releases'][version]
    listed = dict((entry['name'], entry['description']) for entry in release['modules'])
    assert listed == modules()
    assert all(entry['namespace'] == '' for entry in release['modules'])
    assert sorted(load('meta', 'runtime.yml')['action_groups']['xbee']) == sorted(modules())


def test_the_changelog_configuration():
    config = load('changelogs', 'config.yaml')
    assert config['changes_file'] == 'changelog.yaml'
    assert config['notesdir'] == 'fragments'
    assert [section for section, dummy in config['sections']] == list(SECTIONS[1:-1])


def changelog_lint():
    """The fragments' lint (tests/changelog_lint.py), which CI also runs by itself."""
    import importlib.util
    path = os.path.join(ROOT, 'tests', 'changelog_lint.py')
    spec = importlib.util.spec_from_file_location('changelog_lint', path)
    lint = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(lint)
    return lint


def test_every_fragment_holds():
    assert changelog_lint().faults_of(ROOT) == []


@pytest.mark.parametrize('name, text, fault', [
    ('a.yml', 'bugfixes:\n  - config - fixed.\n', None),
    ('a.yml', 'release_summary: One text.\n', None),
    ('a.yml', 'bugfix:\n  - config - fixed.\n', 'a.yml: bugfix: no section of changelogs/config.yaml'),
    ('a.yml', 'bugfixes: config - fixed.\n', 'a.yml: bugfixes: a section holds a list of entries'),
    ('a.yml', 'bugfixes:\n  - ""\n', 'a.yml: bugfixes: an entry must be a non-empty text'),
    ('a.yml', 'bugfixes:\n  - "``write is fixed."\n', 'a.yml: bugfixes: a ``literal`` is not closed'),
    ('a.yml', '- a list\n', 'a.yml: a fragment is a mapping of sections to entries'),
    ('a.yml', 'bugfixes: [\n', 'a.yml: no YAML document'),
    ('a.txt', 'bugfixes:\n  - config - fixed.\n', 'a.txt: a fragment is a .yml or .yaml file'),
])
def test_a_fragment_at_fault_is_named(tmp_path, name, text, fault):
    path = tmp_path / name
    path.write_text(text)
    faults = changelog_lint().fragment_faults(str(path), load('changelogs', 'config.yaml'))
    if fault is None:
        assert faults == []
    else:
        assert len(faults) == 1 and faults[0].startswith(fault)
