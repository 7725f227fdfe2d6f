#!/usr/bin/env python3
"""The transcription of the kernel's tuner table (data/kernel_tuner_types.txt)
held against the table Debian's kernel was built with: the tuners[] array of
the installed tuner-types module, read from its ELF sections and relocations.

  kernel_tuner_types_module.py FIXTURE [MODULE]

Without MODULE, the newest /usr/lib/modules/*/.../tuner-types.ko(.xz) is read.
Exit 0 when every type the module has is the fixture's, byte for byte; 1 with
each difference said; 77 when no module is installed or it is not x86-64's.
Types the fixture has past the module's end (a newer kernel's) are named.
"""
import glob
import lzma
import re
import struct
import sys

KINDS = {0: 'radio', 1: 'pal', 2: 'secam', 3: 'ntsc', 4: 'digital'}
# struct tuner_params' one-bit fields, in the order of include/media/tuner-types.h
BITS = ['cb_first_if_lower_freq', 'has_tda9887', 'port1_fm_high_sensitivity', 'port2_fm_high_sensitivity',
        'fm_gain_normal', 'intercarrier_mode', 'port1_active', 'port2_active', 'port1_invert_for_secam_lc',
        'port2_invert_for_secam_lc', 'port1_set_for_fm_mono', 'default_pll_gating_18']
TOPS = ['default_top_low', 'default_top_mid', 'default_top_high']
SECAM_TOPS = ['default_top_secam_low', 'default_top_secam_mid', 'default_top_secam_high']
ORDER = list(KINDS.values()) + BITS + ['radio_if'] + TOPS + SECAM_TOPS + ['iffreq']


def skip(why):
    print('SKIP: ' + why)
    sys.exit(77)


def version_key(path):
    release = path.split('/modules/')[1].split('/')[0]
    return [int(n) if n.isdigit() else n for n in re.split(r'[.-]', release)]


def module_path():
    found = glob.glob('/usr/lib/modules/*/kernel/drivers/media/tuners/tuner-types.ko*')
    found = [p for p in found if p.endswith('.ko') or p.endswith('.ko.xz')]
    if not found:
        skip('no tuner-types module under /usr/lib/modules')
    return max(found, key=version_key)


class Elf:
    def __init__(self, data):
        if data[:4] != b'\x7fELF' or data[4] != 2 or data[5] != 1 or struct.unpack_from('<H', data, 18)[0] != 62:
            skip('not an x86-64 ELF module: the layout of the kernel\'s structs here is x86-64\'s')
        self.data = data
        shoff, = struct.unpack_from('<Q', data, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from('<HHH', data, 0x3A)
        self.sections = []
        for i in range(shnum):
            name, kind, _, _, off, size, link, info, _, _ = struct.unpack_from('<IIQQQQIIQQ', data, shoff + i * shentsize)
            self.sections.append({'name': name, 'type': kind, 'off': off, 'size': size, 'link': link, 'info': info})
        symtab = next(s for s in self.sections if s['type'] == 2)
        strtab = self.sections[symtab['link']]['off']
        self.symbols = []
        for i in range(symtab['size'] // 24):
            name, _, _, shndx, value, size = struct.unpack_from('<IBBHQQ', data, symtab['off'] + i * 24)
            self.symbols.append({'name': self.string(strtab + name), 'section': shndx, 'value': value, 'size': size})
        # R_X86_64_64 relocations by the place they fill: (section, offset) -> (symbol, addend)
        self.relocations = {}
        for s in self.sections:
            if s['type'] == 4:
                for i in range(s['size'] // 24):
                    off, info, addend = struct.unpack_from('<QQq', data, s['off'] + i * 24)
                    self.relocations[(s['info'], off)] = (info >> 32, addend)

    def string(self, off):
        return self.data[off:self.data.index(b'\0', off)].decode()

    def symbol(self, name):
        return next(s for s in self.symbols if s['name'] == name)

    def pointer(self, section, off):
        """Where the pointer at (section, off) points, as (section, offset)."""
        if (section, off) not in self.relocations:
            return None
        index, addend = self.relocations[(section, off)]
        target = self.symbols[index]
        return (target['section'], target['value'] + addend)

    def at(self, place):
        return self.sections[place[0]]['off'] + place[1]


def signed5(v):
    return v - 32 if v & 16 else v


def module_table(elf):
    """Each type as lines in the fixture's own words, by number."""
    tuners = elf.symbol('tuners')
    count_sym = elf.symbol('tuner_count')
    count, = struct.unpack_from('<I', elf.data, elf.at((count_sym['section'], count_sym['value'])))
    if tuners['size'] != count * 48:
        skip('tuners[] is %d bytes for %d types: not the struct tunertype this reads' % (tuners['size'], count))
    table = {}
    for n in range(count):
        base = tuners['value'] + n * 48
        name = elf.string(elf.at(elf.pointer(tuners['section'], base)))
        nparams, = struct.unpack_from('<I', elf.data, elf.at((tuners['section'], base + 8)))
        lines = ['"%s"' % name]
        params = elf.pointer(tuners['section'], base + 16)
        for j in range(nparams):
            off = elf.at(params) + j * 24
            kind, bits, secam_bits, iffreq, nranges = struct.unpack_from('<IIHHI', elf.data, off)
            fields = [KINDS[kind]] + [f for k, f in enumerate(BITS) if bits >> k & 1]
            if bits >> 12 & 3:
                fields.append('radio_if=%d' % (bits >> 12 & 3))
            fields += ['%s=%d' % (f, signed5(bits >> (14 + 5 * k) & 31)) for k, f in enumerate(TOPS)
                       if bits >> (14 + 5 * k) & 31]
            fields += ['%s=%d' % (f, signed5(secam_bits >> (5 * k) & 31)) for k, f in enumerate(SECAM_TOPS)
                       if secam_bits >> (5 * k) & 31]
            if iffreq:
                fields.append('iffreq=%d' % iffreq)
            lines.append('params ' + ' '.join(fields))
            ranges = elf.pointer(params[0], params[1] + j * 24 + 16)
            for k in range(nranges):
                limit, config, cb = struct.unpack_from('<HBB', elf.data, elf.at(ranges) + k * 4)
                lines.append('band %d 0x%02x 0x%02x' % (limit, config, cb))
        table[n] = lines
    return table


def units(text, where):
    m = re.fullmatch(r'16\*([0-9.]+)', text)
    if not m:
        raise SystemExit('%s: not 16*MHz: %s' % (where, text))
    return int(16 * float(m.group(1)))  # as C truncates the double to the unsigned short


def byte(text, where):
    m = re.fullmatch(r'0x([0-9a-fA-F]+)(?:\+([0-9]+))?', text)
    if not m:
        raise SystemExit('%s: not a byte: %s' % (where, text))
    return int(m.group(1), 16) + int(m.group(2) or 0)


def strip_comment(line):
    """'#' to the end of the line, but not inside a kernel name."""
    quoted = False
    for i, c in enumerate(line):
        if c == '"':
            quoted = not quoted
        elif c == '#' and not quoted:
            return line[:i]
    return line


def fixture_table(path):
    """The fixture's types in the same words; a type digital-only by the
    fixture is compared by its name and the kinds of its params only."""
    table, digital_only, current = {}, set(), None
    for number, raw in enumerate(open(path, encoding='utf-8'), 1):
        where = '%s:%d' % (path, number)
        line = strip_comment(raw).strip()
        if not line:
            continue
        m = re.fullmatch(r'(type|refused) (\d+) \S+ "([^"]*)"(?: (\S+))?', line)
        words = line.split()
        if m:
            current = table.setdefault(int(m.group(2)), ['"%s"' % m.group(3)])
            if m.group(4) == 'digital-only':
                digital_only.add(int(m.group(2)))
        elif words[0] == 'params':
            fields = []
            for f in words[1:]:
                if f.startswith('iffreq='):
                    f = 'iffreq=%d' % units(f[len('iffreq='):], where)
                fields.append(f)
            fields.sort(key=lambda f: ORDER.index(f.split('=')[0]))
            current.append('params ' + ' '.join(fields))
        elif words[0] == 'band':
            current.append('band %d %s 0x%02x' % (units(words[1], where), words[2].lower(), byte(words[3], where)))
        else:
            raise SystemExit('%s: not a line of the fixture: %s' % (where, line))
    return table, digital_only


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    path = sys.argv[2] if len(sys.argv) == 3 else module_path()
    try:
        data = open(path, 'rb').read()
        if path.endswith('.xz'):
            data = lzma.decompress(data)
    except (OSError, lzma.LZMAError) as e:
        raise SystemExit('%s: %s' % (path, e))
    module = module_table(Elf(data))
    fixture, digital_only = fixture_table(sys.argv[1])
    differences = 0
    for n, lines in sorted(module.items()):
        mine = fixture.get(n)
        if n in digital_only and mine is not None:
            # Only its name is written; the module must give it digital params alone.
            kinds = [l.split()[1] for l in lines[1:] if l.startswith('params ')]
            if mine[0] != lines[0] or not kinds or set(kinds) != {'digital'}:
                differences += 1
                print('type %d differs: the module has %s with params %s' % (n, lines[0], kinds))
            continue
        if mine != lines:
            differences += 1
            print('type %d differs:\n  module:  %s\n  fixture: %s' % (n, '\n           '.join(lines),
                                                                       '\n           '.join(mine or ['(none)'])))
    newer = sorted(set(fixture) - set(module))
    print('%s: %d types, %d as the fixture has them%s' % (
        path, len(module), len(module) - differences,
        '; past its end: ' + ', '.join(map(str, newer)) if newer else ''))
    sys.exit(1 if differences else 0)


if __name__ == '__main__':
    main()
