# SPDX-License-Identifier: MIT
# What the RPM knob-libs runs once it is installed and once it is removed:
# the dynamic linker's cache made anew, with libknob.so.1 in it or without.
/sbin/ldconfig
