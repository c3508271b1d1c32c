#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: network_info
short_description: List the nodes of an XBee network, as the module on a gateway finds them
version_added: 1.0.0
description:
  - Asks the module on a serial port of the managed host to discover the remote nodes it
    hears (a node discovery, C(ND)), with C(rfnet list --json), and returns them under
    I(nodes), sorted by address.
  - Each node comes with its 64-bit address, which I(remote) of M(rftools.xbee.config) and
    M(rftools.xbee.config_info) takes, so that each node can be added as a host of its own
    (see the examples).
  - Changes nothing. The discovery takes the module's node discovery time (NT), a few seconds.
author:
  - rftools developers (!UNKNOWN)
extends_documentation_fragment:
  - rftools.xbee.line
options:
  port:
    required: true
  api_mode:
    description:
      - C(rfnet) talks to the module in API mode in any case; C(2) for a module with AP=2
        (API mode with escapes), C(0) or C(1) for AP=1 or AP=0 (C(rfnet) switches a module in
        AT mode to API mode for its run, not saved, and back at its end).
requirements:
  - The C(rfnet) program of rftools on the managed host.
attributes:
  check_mode:
    support: full
    description: Discovers in check mode too, as it changes nothing.
  diff_mode:
    support: none
    description: It changes nothing, so there is no difference to show.
seealso:
  - module: rftools.xbee.network
  - module: rftools.xbee.config
'''

EXAMPLES = r'''
- name: The nodes that the gateway's module hears
  rftools.xbee.network_info:
    port: USB0
    speed_mode: 7
    api_mode: 1
  register: network

- name: Each node as a host of its own, reached through its gateway
  ansible.builtin.add_host:
    name: "{{ inventory_hostname }}-{{ item.address }}"
    groups: xbee_nodes
    ansible_host: "{{ ansible_host | default(inventory_hostname) }}"
    xbee_gateway: "{{ inventory_hostname }}"
    xbee_port: USB0
    xbee_address: "{{ item.address }}"
    xbee_ni: "{{ item.ni }}"
  loop: "{{ network.nodes }}"
  loop_control:
    label: "{{ item.address }} {{ item.ni }}"

- name: A node that hears the gateway badly
  ansible.builtin.debug:
    msg: "{{ item.ni }} ({{ item.address }}) at {{ item.rssi_dbm }} dBm"
  loop: "{{ network.nodes | selectattr('rssi_dbm', 'lt', -85) }}"
'''

RETURN = r'''
nodes:
  description: The nodes that answered the discovery, sorted by address.
  returned: always
  type: list
  elements: dict
  contains:
    address:
      description: The node's 64-bit address (SH then SL) as 16 upper-case hexadecimal digits.
      type: str
      sample: "0013A20040B00001"
    my:
      description: The node's 16-bit address (MY), in hexadecimal.
      type: str
      sample: "1"
    ni:
      description: The node's identifier (NI).
      type: str
      sample: NODE1
    rssi_dbm:
      description: The signal strength of the node's answer at the gateway's module, in dBm.
      type: int
      sample: -37
  sample: [{"address": "0013A20040B00001", "my": "1", "ni": "NODE1", "rssi_dbm": -37}]
transcript:
  description: What C(rfnet) showed of its run.
  returned: always
  type: list
  elements: str
rc:
  description: The exit status of C(rfnet) (4 no answer, 255 the port).
  returned: failed
  type: int
  sample: 255
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.rftools.xbee.plugins.module_utils.rftools import (
    fail_with_tool, json_output, line_argument_spec, line_options, line_place, run_tool,
    tool_path)


def main():
    argument_spec = line_argument_spec()
    argument_spec.update(port=dict(type='str', required=True))
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    args = [tool_path(module, 'rfnet'), 'list', '--json']
    args.extend(line_options(module, api_always=True) + line_place(module))
    rc, out, err = run_tool(module, args)
    result = dict(changed=False, transcript=err.splitlines())
    if rc != 0:
        fail_with_tool(module, 'rfnet', args, rc, out, err, nodes=[], **result)
    nodes = json_output(out)
    if not isinstance(nodes, list):
        module.fail_json(msg='rfnet printed no JSON list of nodes', rc=rc, cmd=args, stdout=out,
                         stderr=err)
    result['nodes'] = sorted((node for node in nodes if isinstance(node, dict)),
                             key=lambda node: str(node.get('address', '')))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
