# -*- coding: utf-8 -*-
# Copyright: (c) 2026, rftools developers
# MIT License (see LICENSE in the collection)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type


class ModuleDocFragment(object):
    # How every module of the collection reaches a module: the port, its speed and mode, and
    # where the rftools programs are.
    DOCUMENTATION = r'''
options:
  port:
    description:
      - The serial port of the local module, as the rftools programs take it.
      - One of C(S0), C(S1), C(USB0), C(USB1) (for C(/dev/ttyS0) ... C(/dev/ttyUSB1)), or a
        device path such as C(/dev/ttyACM0) or C(/dev/serial/by-id/usb-FTDI_...-if00-port0),
        which stays the same whichever order adapters are plugged in.
    type: str
  speed_mode:
    description:
      - The speed of the line to the local module.
      - A speed mode C(0) to C(7) (1200, 2400, 4800, 9600, 19200, 38400, 57600 and 115200
        bit/s), the bit rate itself such as C(9600), or C(auto) to find the module's speed.
      - A number in YAML is taken as its text, so C(3) and C("3") are the same.
      - Without it, the programs' default, mode 4 (19200 bit/s).
    type: raw
  api_mode:
    description:
      - How to talk to the local module, as its AP parameter is set.
      - C(0) AT command mode, which works on any module; C(1) API mode (AP=1); C(2) API mode
        with escapes (AP=2).
      - With I(remote), API mode is used in any case (C(1) unless C(2) is given).
    type: int
    choices: [0, 1, 2]
    default: 0
  timeout:
    description:
      - The longest wait for each answer of the module, in milliseconds (1 to 600000).
      - Without it, the programs' default, 2000.
    type: int
  lock_wait:
    description:
      - How long to wait, in seconds (0 to 3600), for another program that holds the port (such
        as another task on the same gateway's port) to let it go, with the programs'
        C(--lock-wait).
      - Tasks that share a port, such as remote nodes as hosts behind one gateway, so queue up
        for it whatever the number of forks; C(0) fails at once while the port is in use.
      - A port still in use after the wait fails the task with its own message.
    type: int
    default: 120
  rftools_bin_dir:
    description:
      - The directory that holds the rftools programs (C(rfquery), C(rfconfig), C(rfsend),
        C(rfnet)).
      - Without it, they are looked up on the C(PATH) of the managed host, which a task's
        C(environment) can set.
    type: path
requirements:
  - The rftools programs on the managed host (the C(rftools) package, or a build of it).
notes:
  - The programs take a port for the length of one run and wait up to I(lock_wait) for a port
    that another program holds.
'''

    # The remote node, for the modules that work on one node.
    REMOTE = r'''
options:
  remote:
    description:
      - A remote node to work on instead of the local module, over the air through it.
      - Its 64-bit address as 16 hexadecimal digits (C(0013A20040B00001)), or its 16-bit
        address (MY) as 1 to 4 hexadecimal digits.
      - Quote it in YAML, so that an address of digits only is not read as a number.
      - Any other form that the programs' C(--remote) takes is passed on as it is.
    type: str
'''
