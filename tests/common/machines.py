"""The machines longadd is packaged for, by the name uname -m gives them:
Debian's name for each (the .deb's Architecture and file name), rpm's for
those with an .rpm, and the ELF header's number for its programs."""
DEBIAN_NAMES = {"x86_64": "amd64", "aarch64": "arm64", "armv7l": "armhf", "armv6l": "armel"}
RPM_NAMES = {"x86_64": "x86_64", "aarch64": "aarch64"}
ELF_MACHINES = {"x86_64": 62, "aarch64": 183, "armv7l": 40, "armv6l": 40}
