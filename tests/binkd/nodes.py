# SPDX-License-Identifier: MIT
"""The two binkd nodes of the real-binkd test: their folders and
configurations, the mail queued for each phase, and the manifest of what was
queued and what arrived.

  A = 2:5020/100 (AKAs 2:5020/100.1, 2:5020/101)
  B = 2:5020/200 (AKA 2:5020/201)

run_nodes.sh drives binkd; this file holds everything about the nodes and the
mail, so that the addresses and the traffic are written down once.

  nodes.py setup WORK LOGLEVEL     the nodes' folders and configurations,
                                   each listening on a free port of
                                   127.0.0.1; prints the ports of A and B
  nodes.py queue WORK PHASE SENDER...
                                   queue a set of traffic from each SENDER to
                                   the other node
  nodes.py manifest WORK           write WORK/manifest.json; exit 1 when an
                                   item did not arrive or an unexpected one did
"""

import hashlib
import json
import os
import re
import socket
import struct
import sys

NODES = {
    'A': {'address': '2:5020/100', 'akas': ['2:5020/100.1', '2:5020/101'],
          'station': 'Test Node A', 'sysop': 'Sysop A', 'location': 'Here A'},
    'B': {'address': '2:5020/200', 'akas': ['2:5020/201'],
          'station': 'Test Node B', 'sysop': 'Sysop B', 'location': 'Here B'},
}
DOMAIN = 'fidonet'
PASSWORD = 'pwdAB'


def other(node):
    return 'B' if node == 'A' else 'A'


def parse_address(text):
    zone, net, node, point = re.fullmatch(
        r'(\d+):(\d+)/(\d+)(?:\.(\d+))?', text).groups()
    return int(zone), int(net), int(node), int(point or 0)


def bso_name(address):
    """The outbound name of an address: net and node, four hex digits each;
    a point lives in a folder of its own."""
    _, net, node, point = parse_address(address)
    base = '%04x%04x' % (net, node)
    return base if point == 0 else '%s.pnt/%08x' % (base, point)


def node_lines(node):
    """The addresses a node has a `node` line for (with the port and the
    password): A knows both of B's addresses, B only A's main one; B's mail
    for A's other addresses travels in the sessions with A's main one."""
    if node == 'A':
        return [NODES['B']['address']] + NODES['B']['akas']
    return [NODES['A']['address']]


def free_ports(count):
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(('127.0.0.1', 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def setup(work, loglevel, ports):
    for name, me in NODES.items():
        d = os.path.join(work, name)
        for sub in ('outbound', 'inbound', 'insecure', 'tmp', 'files'):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        addresses = ' '.join('%s@%s' % (a, DOMAIN)
                             for a in [me['address']] + me['akas'])
        nodes = ''.join('node %s@%s 127.0.0.1:%d %s\n'
                        % (a, DOMAIN, ports[other(name)], PASSWORD)
                        for a in node_lines(name))
        # call-delay and rescan-delay keep a poll short; conlog 0 keeps the
        # console quiet, the log file is the record.
        config = f'''domain {DOMAIN} {d}/outbound 2
address {addresses}
sysname "{me['station']}"
location "{me['location']}"
sysop "{me['sysop']}"
nodeinfo 115200,TCP,BINKP
listen 127.0.0.1:{ports[name]}
oport {ports[other(name)]}
log {d}/binkd.log
loglevel {loglevel}
conlog 0
inbound {d}/inbound
inbound-nonsecure {d}/insecure
temp-inbound {d}/tmp
pid-file {d}/binkd.pid
call-delay 1
rescan-delay 1
timeout 20
{nodes}'''
        with open(os.path.join(d, 'binkd.cfg'), 'w') as f:
            f.write(config)


def packet(orig, dest, count, area, body_size, tag):
    """A type 2+ packet of `count` messages, netmail when `area` is None;
    the tag makes every packet's text its own."""
    o, d = parse_address(orig), parse_address(dest)
    header = struct.pack('<12H', o[2], d[2], 2023, 10, 14, 22, 13, 20, 0, 2,
                         o[1], d[1])
    header += bytes([0xfe, 0]) + b'\0' * 8 + struct.pack('<HH', o[0], d[0])
    header += struct.pack('<HH', 0, 0x0100) + bytes([0, 0])
    header += struct.pack('<H', 1)
    header += struct.pack('<4H', o[0], d[0], o[3], d[3]) + b'\0' * 4
    body = b''
    for i in range(count):
        body += struct.pack('<7H', 2, o[2], d[2], o[1], d[1],
                            1 if area is None else 0, 0)
        body += b'14 Nov 23  22:13:20\0Sysop\0Sysop\0'
        body += ('test %s msg %d\0' % (tag, i)).encode()
        if area is None:
            text = '\x01INTL %d:%d/%d %d:%d/%d\r' % (d[0], d[1], d[2],
                                                     o[0], o[1], o[2])
        else:
            text = 'AREA:%s\r' % area
        text += 'tag %s message %d\r' % (tag, i)
        text += ('x' * 70 + '\r') * max(1, body_size // 71)
        body += text.encode() + b'\0'
    return header + body + b'\0\0'


def filler(path, size):
    """Bytes of a file, the same for the same path and size."""
    seed, out = hashlib.sha256(path.encode()).digest(), bytearray()
    while len(out) < size:
        seed = hashlib.sha256(seed).digest()
        out += seed
    return bytes(out[:size])


def sha256(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h.hexdigest()


def queue(work, phase, sender):
    """One set of traffic from `sender` to the other node: netmail to the
    main address (.out normal, .cut crash), to the second AKA (.hut, on
    hold: it waits for a session and makes no call of its own) and (B to
    A) to A's point; in a .flo an echomail bundle sent and deleted, one sent
    and truncated, an echomail packet, a file deleted after sending, one
    kept, an empty one, a TIC and its file; in a .clo another bundle."""
    receiver = other(sender)
    me = NODES[sender]['address']
    main = NODES[receiver]['address']
    second = NODES[receiver]['akas'][-1]
    tag = sender.lower() + str(phase)
    outbound = os.path.join(work, sender, 'outbound')
    files = os.path.join(work, sender, 'files')
    items, flo, clo = [], [], []

    def add(path, data, what, dest, flavour='normal', flo_action=None):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
        items.append({'phase': phase, 'sender': sender, 'receiver': receiver,
                      'what': what, 'name': os.path.basename(path),
                      'path': path, 'size': len(data),
                      'sha256': hashlib.sha256(data).hexdigest(),
                      'dest': dest, 'flavour': flavour,
                      'flo_action': flo_action})

    def netmail(dest, extension, count, body, label):
        path = os.path.join(outbound, bso_name(dest) + extension)
        add(path, packet(me, dest, count, None, body, '%s-%s' % (tag, label)),
            'netmail', dest, {'.cut': 'crash', '.hut': 'hold'}.get(extension,
                                                                  'normal'))

    def listed(path, data, what, action, lst=flo):
        add(path, data, what, main, 'crash' if lst is clo else 'normal',
            action or None)
        lst.append(action + path)

    netmail(main, '.out', 3, 400, 'out')
    netmail(main, '.cut', 1, 150, 'cut')
    netmail(second, '.hut', 2, 300, 'aka')
    if sender == 'B':
        netmail(NODES['A']['akas'][0], '.out', 1, 200, 'pnt')
    bundle = lambda n, ext: os.path.join(outbound, '0000%s%02d.%s' % (tag, n,
                                                                      ext))
    listed(bundle(1, 'su0'), filler(bundle(1, 'su0'), 12000 + phase),
           'echomail bundle', '^')
    listed(bundle(2, 'mo1'), filler(bundle(2, 'mo1'), 23000 + phase),
           'echomail bundle', '#')
    listed(bundle(3, 'we0'), filler(bundle(3, 'we0'), 3400 + phase),
           'echomail bundle', '^', clo)
    listed(os.path.join(outbound, tag + 'echo1.pkt'),
           packet(me, main, 4, 'TEST.ECHO', 500, tag + '-echo'),
           'echomail packet', '^')
    for name, size, action in (('_delme.zip', 70000 + phase, '^'),
                               ('_keep.txt', 1500 + phase, ''),
                               ('_empty.dat', 0, '^')):
        path = os.path.join(files, tag + name)
        listed(path, filler(path, size), 'file', action)
    ticked = os.path.join(files, tag + 'file.a23')
    listed(ticked, filler(ticked, 40960 + phase), 'file of a tic', '^')
    tic = ('Area TESTFILES\r\nOrigin {me}\r\nFrom {me}\r\nTo {main}\r\n'
           'File {name}\r\nDesc test file {tag}\r\nSize {size}\r\n'
           'Pw ticpwd\r\nPath {me} 1700000000 Tue Nov 14 22:13:20 2023 UTC\r\n'
           'Seenby {me}\r\n').format(me=me, main=main,
                                     name=os.path.basename(ticked), tag=tag,
                                     size=40960 + phase)
    listed(os.path.join(outbound, tag + '00001.tic'), tic.encode(), 'tic',
           '^')

    base = os.path.join(outbound, bso_name(main))
    with open(base + '.flo', 'w') as f:
        f.write(''.join(line + '\n' for line in flo))
    with open(base + '.clo', 'w') as f:
        f.write(''.join(line + '\n' for line in clo))
    with open(os.path.join(work, 'queued.jsonl'), 'a') as f:
        for item in items:
            f.write(json.dumps(item) + '\n')


def listing(folder):
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            found.append({'name': os.path.relpath(path, folder),
                          'size': os.path.getsize(path),
                          'sha256': sha256(path)})
    return sorted(found, key=lambda e: e['name'])


def manifest(work):
    queued = []
    if os.path.exists(os.path.join(work, 'queued.jsonl')):
        with open(os.path.join(work, 'queued.jsonl')) as f:
            queued = [json.loads(line) for line in f]
    inbound = {n: listing(os.path.join(work, n, 'inbound')) for n in NODES}
    problems, used = [], set()
    for item in queued:
        receiver = item['receiver']
        # Netmail travels under a new random name: found by its bytes.
        # Everything else keeps its name.
        hits = [e for e in inbound[receiver]
                if e['sha256'] == item['sha256']
                and (receiver, e['name']) not in used
                and (item['what'] == 'netmail' or e['name'] == item['name'])]
        item['arrived_as'] = hits[0]['name'] if hits else None
        if hits:
            used.add((receiver, hits[0]['name']))
        else:
            problems.append('did not arrive: %s->%s %s %s (%d bytes)'
                            % (item['sender'], receiver, item['what'],
                               item['path'], item['size']))
    for name, entries in inbound.items():
        for e in entries:
            if (name, e['name']) not in used:
                problems.append('not queued but in %s\'s inbound: %s'
                                % (name, e['name']))

    phases = []
    with open(os.path.join(work, 'phases.tsv')) as f:
        for line in f:
            number, caller, answerer, polled, began, ended, rc = \
                line.rstrip('\n').split('\t')
            # Each poll is one call: binkd calls only what it is told to
            # poll, as no other mail of the caller waits for a node it has
            # a node line for (the mail for a second AKA is on hold).
            phases.append({'phase': int(number), 'caller': caller,
                           'answerer': None if answerer == '-' else answerer,
                           'calls': polled.split(), 'began': float(began),
                           'ended': float(ended), 'poll_rc': int(rc)})

    result = {
        'binkd': os.environ.get('BINKD_VERSION', ''),
        'loglevel': int(os.environ.get('LOGLEVEL', '4')),
        'tz': os.environ.get('TZ', ''),
        'nodes': NODES,
        'phases': phases,
        'queued': queued,
        'inbound': inbound,
        'problems': problems,
    }
    with open(os.path.join(work, 'manifest.json'), 'w') as f:
        json.dump(result, f, indent=1)
    for p in problems:
        print('nodes.py: ' + p)
    return 1 if problems else 0


def main(argv):
    command = argv[1] if len(argv) > 1 else ''
    if command == 'setup' and len(argv) == 4:
        ports = dict(zip('AB', free_ports(2)))
        setup(argv[2], int(argv[3]), ports)
        print(ports['A'], ports['B'])
    elif command == 'queue' and len(argv) >= 5:
        for sender in argv[4:]:
            queue(argv[2], int(argv[3]), sender)
    elif command == 'manifest' and len(argv) == 3:
        return manifest(argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
