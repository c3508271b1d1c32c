# The README's "Fleets" inventory and playbooks, to run against rfsim: writes the playbooks as
# they are (WORK/pan.yml, WORK/nodes.yml) and the inventory with each gateway's port moved to a
# module of rfsim in WORK (WORK/HOST), reached on this machine, and prints "HOST SPEED" for each
# gateway.
#
# Usage: fleet_from_readme.py README WORK

import sys

import yaml


def yaml_blocks(readme, heading):
    blocks, block, section = [], None, False
    for line in readme.splitlines():
        if line.startswith('## '):
            section = line == heading
        if not section:
            continue
        if block is None and line == '```yaml':
            block = []
        elif block is not None and line == '```':
            blocks.append('\n'.join(block) + '\n')
            block = None
        elif block is not None:
            block.append(line)
    return blocks


def main():
    readme_path, work = sys.argv[1:3]
    with open(readme_path, encoding='utf-8') as readme:
        inventory_text, playbook_text, nodes_text = yaml_blocks(readme.read(), '## Fleets')
    inventory = yaml.safe_load(inventory_text)
    for host, variables in inventory['gateways']['hosts'].items():
        print(host, variables['xbee_speed'])
        variables['xbee_port'] = '%s/%s' % (work, host)
        variables['ansible_connection'] = 'local'
    with open(work + '/inventory.yml', 'w', encoding='utf-8') as out:
        yaml.safe_dump(inventory, out)
    with open(work + '/pan.yml', 'w', encoding='utf-8') as out:
        out.write(playbook_text)
    with open(work + '/nodes.yml', 'w', encoding='utf-8') as out:
        out.write(nodes_text)


if __name__ == '__main__':
    main()
