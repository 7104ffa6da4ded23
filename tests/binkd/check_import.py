#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks `kavmir-report import binkd` on the logs of a run of two real binkd
nodes (run_nodes.sh) against the run's manifest: what the test queued, what
arrived in the other node's inbound, and when and in which zone each phase
ran. Nothing expected here is read from the logs.

  check_import.py PROGRAM RUN [--year] [--rotate NODE]

PROGRAM  the kavmir-report program
RUN      the folder run_nodes.sh filled (A/binkd.log, B/binkd.log,
         manifest.json); the imports and reports go to RUN/check/
--year   give the year of the first line with --year (else the importer
         takes it from the log's modification time)
--rotate NODE  also import NODE's log rotated: its first part up to a line
         inside a session gzip-compressed as binkd.log.1.gz, the rest as
         binkd.log, both given in order; the results must be those of the
         whole log

For each node's import: the sessions (how many, their directions, whole or
aborted, the remote's main address and AKAs, the remote's texts at the
loglevels that log them, the start and end inside the phase's time, in the
zone binkd ran in), the calls that never connected, the files of each
phase's sessions (way, size, kind, name) and their byte sums, the link's
totals by kind; then the work files read back by the report library: the
complete report (`report work`), the link table and the traffic table.
Exit 0 when everything holds, 1 otherwise.
"""

import argparse
import collections
import datetime
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
from zoneinfo import ZoneInfo

KINDS = ('netmail', 'echomail', 'file', 'tic')
BUNDLE_DAYS = ('su', 'mo', 'tu', 'we', 'th', 'fr', 'sa')


# --- What the test expects ------------------------------------------------------

def extension(name):
    base = name.rsplit('/', 1)[-1]
    return base.rsplit('.', 1)[1].lower() if '.' in base else ''


def is_bso_netmail(name):
    """A netmail packet of the outbound: *.out, *.cut, *.hut, ... (*.?ut)."""
    ext = extension(name)
    return len(ext) == 3 and ext[1:] == 'ut'


def name_on_wire(item):
    """binkd sends a netmail packet of the outbound under a new random
    *.pkt name (the receiver keeps it: the name it arrived as), everything
    else under its own name."""
    return item['arrived_as'] if is_bso_netmail(item['name']) else item['name']


def kind_of(wire_name, local_name=None):
    """The kind of a file by its name: *.pkt and a sent *.?ut netmail;
    *.su? *.mo? *.tu? *.we? *.th? *.fr? *.sa? echomail; *.?ic TIC; the rest
    files."""
    ext = extension(wire_name)
    if ext == 'pkt' or (local_name is not None and is_bso_netmail(local_name)):
        return 'netmail'
    if len(ext) == 3 and ext[:2] in BUNDLE_DAYS:
        return 'echomail'
    if len(ext) == 3 and ext[1:] == 'ic':
        return 'tic'
    return 'file'


def byte_text(n):
    """A byte count as the report library writes it: up to 1000 the count
    and "b"; else tenths of KiB (halves up), or of MiB from 1000 KiB on."""
    def tenths(unit):
        t = (20 * n + unit) // (2 * unit)
        return '%d.%d' % (t // 10, t % 10)
    if n <= 1000:
        return '%db' % n
    if n < 1000 * 1024:
        return tenths(1024) + 'K'
    return tenths(1048576) + 'M'


class Expected:
    """What one node's import must hold, from the manifest."""

    def __init__(self, manifest, me, label=None):
        self.me = me
        self.label = label or me
        self.other = 'B' if me == 'A' else 'A'
        self.loglevel = manifest['loglevel']
        self.zone = ZoneInfo(manifest['tz'])
        remote = manifest['nodes'][self.other]
        self.remote = remote['address']
        self.remote_akas = [remote['address']] + remote['akas']
        self.remote_texts = {k: remote[k] for k in ('station', 'sysop',
                                                    'location')}
        self.version = re.match(r'[Bb]inkd (\S+)', manifest['binkd']).group(1)

        # Each phase with a session is one direction here: in when this
        # node answered, out when it called.
        self.phases = {}  # direction -> phase
        self.failed_calls = 0
        for phase in manifest['phases']:
            if phase['answerer'] is None:
                if phase['caller'] == me:
                    self.failed_calls += len(phase['calls'])
                continue
            direction = 'out' if phase['caller'] == me else 'in'
            assert direction not in self.phases, 'two phases one way'
            self.phases[direction] = phase

        # The files each phase carried: queued by one node, arrived at the
        # other's (the manifest has their names there).
        self.files = {}  # phase number -> [(way, kind, size, name)]
        for item in manifest['queued']:
            if item['arrived_as'] is None:
                continue
            way = 'sent' if item['sender'] == me else 'received'
            wire = name_on_wire(item)
            kind = kind_of(wire, item['name'] if way == 'sent' else None)
            self.files.setdefault(item['phase'], []).append(
                (way, kind, item['size'], wire))

    def phase_files(self, number, way=None):
        return [f for f in self.files.get(number, [])
                if way is None or f[0] == way]

    def sum(self, number, way):
        return sum(f[2] for f in self.phase_files(number, way))

    def all_files(self, way, kind):
        return [f for n in self.files for f in self.phase_files(n, way)
                if f[1] == kind]

    def session_count(self, direction=None):
        return sum(len(p['calls']) for d, p in self.phases.items()
                   if direction is None or d == direction)

    def total(self, way):
        return sum(self.sum(n, way) for n in self.files)

    def minutes(self, phase):
        """The clock's minutes (HH:MM) in the zone binkd ran in from the
        start of a phase to its end."""
        found, t = [], int(phase['began']) // 60 * 60
        while t <= phase['ended']:
            found.append(datetime.datetime.fromtimestamp(t, self.zone)
                         .strftime('%H:%M'))
            t += 60
        return found


# --- Checking -------------------------------------------------------------------

class Checker:
    def __init__(self):
        self.failures = []
        self.group = ''

    def check(self, ok, what):
        if not ok:
            self.failures.append('%s: %s' % (self.group, what))
        return ok

    def equal(self, got, want, what):
        return self.check(got == want, '%s: got %r, want %r' % (what, got,
                                                                want))

    def same_items(self, got, want, what):
        """Two lists as multisets; a difference is told as what is missing
        and what is too much."""
        missing = collections.Counter(want) - collections.Counter(got)
        extra = collections.Counter(got) - collections.Counter(want)
        return self.check(not missing and not extra,
                          '%s: missing %s, not expected %s'
                          % (what, sorted(missing.elements()),
                             sorted(extra.elements())))


def run(argv, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          **kwargs)


def import_logs(program, logs, out, tz, year):
    argv = [program, 'import', 'binkd', '--out', out, '--timezone', tz,
            '--json', '-']
    if year is not None:
        argv += ['--year', str(year)]
    result = run(argv + logs)
    return result


def comparable(files):
    """Files as (way, kind, size, name), the random names binkd gives
    netmail (eight hex digits) left out: two sides may draw the same name,
    and a receiver that has one already stores the other under another."""
    return [(way, kind, size,
             '(random).pkt' if re.fullmatch(r'[0-9a-f]{8}\.pkt', name)
             else name) for way, kind, size, name in files]


def check_sessions(c, x, data):
    sessions = data['sessions']
    c.group = x.label + ' sessions'
    c.equal(len(sessions), x.session_count(), 'sessions')
    for direction in ('in', 'out'):
        c.equal(sum(1 for s in sessions if s['direction'] == direction),
                x.session_count(direction), 'sessions ' + direction)
    by_level = x.loglevel >= 3  # the remote's banner is logged from 3 on
    for i, s in enumerate(sessions):
        what = 'session %d (%s, %s)' % (i, s['direction'], s['start'])
        c.equal(s['aborted'], False, what + ' aborted')
        c.equal(s['remote'], x.remote, what + ' remote')
        c.equal(s['akas'], x.remote_akas, what + ' akas')
        for key, value in x.remote_texts.items():
            c.equal(s[key], value if by_level else '', what + ' ' + key)
        if by_level:
            c.check(s['mailer'].startswith('binkd/%s/' % x.version),
                    '%s mailer: got %r, want binkd/%s/...'
                    % (what, s['mailer'], x.version))
        else:
            c.equal(s['mailer'], '', what + ' mailer')
        # A node's sessions never overlap here (each call ends, on both
        # sides, before the next one): all hold the first line.
        c.equal(s['line'], 1, what + ' line')

        # Time: inside its phase, in the zone binkd wrote its log in. The
        # log has whole seconds.
        phase = x.phases.get(s['direction'])
        if phase is None:
            continue
        start = datetime.datetime.fromisoformat(s['start'])
        end = datetime.datetime.fromisoformat(s['end'])
        for label, t in (('start', start), ('end', end)):
            c.check(int(phase['began']) <= t.timestamp() <= phase['ended'],
                    '%s %s %s is outside phase %d (%s to %s UTC)'
                    % (what, label, t.isoformat(), phase['number'],
                       utc(phase['began']), utc(phase['ended'])))
            c.equal(t.utcoffset(), t.astimezone(x.zone).utcoffset(),
                    '%s %s offset' % (what, label))
        c.equal(s['seconds'], int(end.timestamp() - start.timestamp()),
                what + ' seconds')
        c.check(s['seconds'] >= 0, what + ' negative seconds')

    # Files and bytes, phase by phase: a phase's sessions together (the
    # manifest tells what each phase carried, not each call).
    c.group = x.label + ' files'
    for direction, phase in sorted(x.phases.items()):
        number = phase['number']
        mine = [s for s in sessions if s['direction'] == direction]
        got = [(f['way'], f['kind'], f['size'], f['name'])
               for s in mine for f in s['files']]
        c.same_items(comparable(got), comparable(x.phase_files(number)),
                     'files of phase %d' % number)
        for way in ('sent', 'received'):
            c.equal(sum(s[way] for s in mine), x.sum(number, way),
                    'bytes %s in phase %d' % (way, number))


def check_links_and_counts(c, x, data):
    c.group = x.label + ' links'
    links = data['links']
    c.equal([l['address'] for l in links], [x.remote], 'link addresses')
    for link in links[:1]:
        c.equal(link['akas'], x.remote_akas, 'akas')
        c.equal(link['sessions'], x.session_count(), 'sessions')
        c.equal(link['sent'], x.total('sent'), 'bytes sent')
        c.equal(link['received'], x.total('received'), 'bytes received')
        for kind in KINDS:
            for way in ('sent', 'received'):
                files = x.all_files(way, kind)
                got = link['kinds'][kind]
                c.equal(got[way], sum(f[2] for f in files),
                        '%s bytes %s' % (kind, way))
                c.equal(got['files_' + way], len(files),
                        '%s files %s' % (kind, way))

    c.group = x.label + ' counts'
    counts = data['counts']
    c.equal(counts['sessions'], x.session_count(), 'sessions')
    c.equal(counts['incoming'], x.session_count('in'), 'incoming')
    c.equal(counts['outgoing'], x.session_count('out'), 'outgoing')
    c.equal(counts['aborted'], 0, 'aborted')
    c.equal(counts['links'], 1, 'links')
    if x.failed_calls:
        c.check(counts['calls_not_connected'] >= x.failed_calls,
                'calls_not_connected: got %r, want at least %d'
                % (counts['calls_not_connected'], x.failed_calls))
    else:
        c.equal(counts['calls_not_connected'], 0, 'calls_not_connected')
    c.equal(counts['lines_not_understood'], 0, 'lines_not_understood')
    c.equal(counts['values_clamped'], 0, 'values_clamped')


def box_rows(text):
    """The rows of the report's tables: cells between the frame's ║ and │."""
    rows = []
    for line in text.splitlines():
        line = line.rstrip()
        if line.startswith('║') and line.endswith('║'):
            rows.append([cell.strip() for cell in re.split('[║│]', line)[1:-1]])
    return rows


def read_report(path):
    with open(path, 'rb') as f:
        return f.read().decode('cp866')


def check_reports(c, x, program, work, folder):
    """The work files, read back by the report library."""
    c.group = x.label + ' reports'
    sent, received = x.total('sent'), x.total('received')

    report = os.path.join(folder, 'report.txt')
    result = run([program, 'report', 'work', work, '--report', report])
    if c.equal(result.returncode, 0, 'report work exit code (%s)'
               % result.stderr.decode(errors='replace').strip()):
        rows = box_rows(read_report(report))
        # The TCP/IP summary: all, incoming, outgoing, aborted sessions.
        summary = {}
        for row in rows:
            m = re.fullmatch(r'(\S+) сессий\s+(\d+)', row[0])
            if m and len(row) >= 4:
                summary[m.group(1)] = row
        incoming = [x.sum(p['number'], w) for p in [x.phases.get('in')] if p
                    for w in ('sent', 'received')] or [0, 0]
        outgoing = [x.sum(p['number'], w) for p in [x.phases.get('out')] if p
                    for w in ('sent', 'received')] or [0, 0]
        for label, count, s, r in (
                ('Всего', x.session_count(), sent, received),
                ('Входящих', x.session_count('in'), *incoming),
                ('Исходящих', x.session_count('out'), *outgoing)):
            row = summary.get(label)
            if c.check(row is not None, 'no summary row ' + label):
                c.equal(row[0].split()[-1], str(count), label + ' sessions')
                c.equal(row[1:4], [byte_text(s), byte_text(r),
                                   byte_text(s + r)], label + ' bytes')
        aborted = [row for label, row in summary.items()
                   if label not in ('Всего', 'Входящих', 'Исходящих')]
        if c.equal(len(aborted), 1, 'aborted summary rows'):
            c.equal(aborted[0][0].split()[-1], '0', 'aborted sessions')
        # The detail table: a row per session, I for incoming, A aborted.
        detail = [row for row in rows if len(row) == 10 and row[2] == x.remote]
        c.equal(len(detail), x.session_count(), 'detail rows')
        c.equal(sum('I' in row[0] for row in detail), x.session_count('in'),
                'detail rows of incoming sessions')
        c.equal(sum('A' in row[0] for row in detail), 0,
                'detail rows of aborted sessions')
        # Each row on the first line, starting and ending (HH:MM, the log's
        # clock) within its phase.
        for row in detail:
            phase = x.phases['in' if 'I' in row[0] else 'out']
            minutes = x.minutes(phase)
            c.equal(row[1], '1', 'detail row line')
            c.check(row[7] in minutes and row[8] in minutes,
                    'detail row %s to %s is outside phase %d (%s)'
                    % (row[7], row[8], phase['number'], ', '.join(minutes)))

    # The link table: one row, the link's sessions and bytes.
    report = os.path.join(folder, 'links.txt')
    open(report, 'w').close()
    result = run([program, 'links', '--work', os.path.join(work, 'links.txt'),
                  '--report', report])
    if c.equal(result.returncode, 0, 'links exit code'):
        rows = [row for row in box_rows(read_report(report))
                if row[0] == x.remote]
        if c.equal(len(rows), 1, 'link table rows'):
            row = rows[0]
            c.equal(row[1], str(x.session_count()), 'link table sessions')
            c.equal(row[2:5], [byte_text(sent), byte_text(received),
                               byte_text(sent + received)], 'link table bytes')
            mailer = 'binkd/' + x.version
            c.check(row[7] == '' if x.loglevel < 3 else
                    mailer.startswith(row[7]) or row[7].startswith(mailer),
                    'link table mailer %r' % row[7])

    # The traffic table: files and bytes by kind (files and TICs together).
    report = os.path.join(folder, 'traffic.txt')
    open(report, 'w').close()
    result = run([program, 'traffic', '--work',
                  os.path.join(work, 'traffic.txt'), '--report', report])
    if c.equal(result.returncode, 0, 'traffic exit code'):
        rows = [row for row in box_rows(read_report(report))
                if row[0] == x.remote]
        if c.equal(len(rows), 1, 'traffic table rows'):
            want = [x.remote]
            for kinds in (('netmail',), ('echomail',), ('file', 'tic')):
                files = {w: [f for k in kinds for f in x.all_files(w, k)]
                         for w in ('sent', 'received')}
                want += [str(len(files['sent']) + len(files['received'])),
                         byte_text(sum(f[2] for f in files['sent'])),
                         byte_text(sum(f[2] for f in files['received']))]
            c.equal(rows[0], want, 'traffic table row')


def utc(t):
    return datetime.datetime.fromtimestamp(
        t, datetime.timezone.utc).strftime('%H:%M:%S')


def without_sources(data):
    data = json.loads(json.dumps(data))
    for s in data['sessions']:
        s.pop('source')
    return data


def rotate(log, folder):
    """Splits a log after its first received file (a line inside a
    session): binkd.log.1.gz the first part, binkd.log the rest, with the
    log's modification time."""
    with open(log, 'rb') as f:
        lines = f.readlines()
    cut = next(i for i, line in enumerate(lines) if b' rcvd: ' in line) + 1
    os.makedirs(folder, exist_ok=True)
    first = os.path.join(folder, 'binkd.log.1.gz')
    rest = os.path.join(folder, 'binkd.log')
    with gzip.open(first, 'wb') as f:
        f.writelines(lines[:cut])
    with open(rest, 'wb') as f:
        f.writelines(lines[cut:])
    stat = os.stat(log)
    os.utime(rest, ns=(stat.st_atime_ns, stat.st_mtime_ns))
    return [first, rest]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('program')
    parser.add_argument('run')
    parser.add_argument('--year', action='store_true')
    parser.add_argument('--rotate', choices=('A', 'B'))
    args = parser.parse_args()

    with open(os.path.join(args.run, 'manifest.json')) as f:
        manifest = json.load(f)
    for p in manifest['phases']:
        p['number'] = p['phase']
    tz = manifest['tz']
    zone = ZoneInfo(tz)
    year = None
    if args.year:
        first = datetime.datetime.fromtimestamp(
            manifest['phases'][0]['began'], zone).year
        last = datetime.datetime.fromtimestamp(
            manifest['phases'][-1]['ended'], zone).year
        year = first if first == last else None  # a run across New Year
    c = Checker()
    c.group = 'run'
    c.equal(manifest['problems'], [], 'what arrived against what was queued')

    check_dir = os.path.join(args.run, 'check')
    shutil.rmtree(check_dir, ignore_errors=True)
    imports = [(node, [os.path.join(args.run, node, 'binkd.log')], node)
               for node in ('A', 'B')]
    if args.rotate:
        imports.append((args.rotate, rotate(
            os.path.join(args.run, args.rotate, 'binkd.log'),
            os.path.join(check_dir, 'rotated-log')), args.rotate + ' rotated'))
    results = {}
    for node, logs, label in imports:
        x = Expected(manifest, node, label)
        folder = os.path.join(check_dir, label.replace(' ', '-'))
        work = os.path.join(folder, 'work')
        os.makedirs(folder)
        c.group = label + ' import'
        result = import_logs(args.program, logs, work, tz, year)
        if not c.equal(result.returncode, 0, 'exit code (%s)' % result.stderr
                       .decode(errors='replace').strip()):
            continue
        with open(os.path.join(folder, 'import.json'), 'wb') as f:
            f.write(result.stdout)
        with open(os.path.join(folder, 'import.err'), 'wb') as f:
            f.write(result.stderr)
        data = json.loads(result.stdout)
        results[label] = data
        check_sessions(c, x, data)
        check_links_and_counts(c, x, data)
        check_reports(c, x, args.program, work, folder)
    if args.rotate and args.rotate in results and \
            args.rotate + ' rotated' in results:
        c.group = args.rotate + ' rotated'
        c.equal(without_sources(results[args.rotate + ' rotated']),
                without_sources(results[args.rotate]),
                'the import of the rotated log against the whole log')

    what = 'loglevel %d, TZ=%s, %s%s' % (
        manifest['loglevel'], tz,
        'year %d given' % year if year else 'year from the log\'s time',
        ', %s\'s log rotated' % args.rotate if args.rotate else '')
    if c.failures:
        print('FAILED (%s):' % what)
        for failure in c.failures:
            print('  ' + failure)
        return 1
    print('ok (%s)' % what)
    return 0


if __name__ == '__main__':
    sys.exit(main())
