#!/usr/bin/env python3
"""clang-tidy over the translation units of a compile database, in parallel, with a record of
the units that passed.

check-tidy.py BUILD_DIR LOG JOBS RECORD_DIR REGEX...: every unit whose file matches one of the regular
expressions is checked, as run-clang-tidy takes them. A unit that passed before is passed again
without running clang-tidy only while everything its result depends on is the same: clang-tidy
itself and the libraries it loads, every .clang-tidy of the project, the unit's compile command,
and the contents of each file the unit reads, as clang's preprocessor lists them (the project's
headers, the system's and clang's own). Paths under the project count relative to it, so another
clone of the same sources finds the record. Only passes are recorded, so a finding shows on every
run. The record, in RECORD_DIR: one empty file a pass; a file not used for 30 days is removed.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

KEEP_DAYS = 30


def tool_identity(tidy):
    """clang-tidy's version and the files it runs from, as dpkg put them in place."""
    h = hashlib.sha256()
    h.update(subprocess.run([tidy, "--version"], capture_output=True, text=True).stdout.encode())
    files = [os.path.realpath(tidy)]
    ldd = subprocess.run(["ldd", files[0]], capture_output=True, text=True).stdout
    files += re.findall(r"=> (/\S+)", ldd)
    for f in sorted(set(files)):
        st = os.stat(f)
        h.update(f"{f} {st.st_size} {st.st_mtime_ns}\n".encode())
    return h.hexdigest()


class Unit:
    def __init__(self, entry, root):
        self.directory = entry["directory"]
        self.file = os.path.normpath(os.path.join(self.directory, entry["file"]))
        self.args = entry.get("arguments") or shlex.split(entry["command"])
        self.root = root

    def relative(self, text):
        return text.replace(self.root, "<project>")

    def dependencies(self):
        """The files clang reads for this unit, from its own preprocessor."""
        args = []
        skip = False
        for a in self.args[1:]:
            if skip:
                skip = False
                continue
            if a in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if a in ("-c", "-MD", "-MMD") or a.startswith("-o"):
                continue
            args.append(a)
        with tempfile.NamedTemporaryFile(suffix=".d") as deps:
            run = subprocess.run(["clang++", *args, "-M", "-MF", deps.name],
                                 cwd=self.directory, capture_output=True, text=True)
            if run.returncode != 0:
                return None
            text = open(deps.name, encoding="utf-8", errors="surrogateescape").read()
        text = text.replace("\\\n", " ")
        names = text.split(":", 1)[1].split() if ":" in text else []
        return sorted({os.path.normpath(os.path.join(self.directory, n)) for n in names})


class Checker:
    def __init__(self, build, root, tidy, record):
        self.build = build
        self.root = root
        self.tidy = tidy
        self.cache = record
        self.base = hashlib.sha256()
        self.base.update(tool_identity(tidy).encode())
        for folder, _, files in os.walk(root):
            if ".clang-tidy" in files and not folder.startswith(build):
                path = os.path.join(folder, ".clang-tidy")
                self.base.update(os.path.relpath(path, root).encode())
                self.base.update(open(path, "rb").read())
        self.file_hashes = {}

    def content(self, path):
        digest = self.file_hashes.get(path)
        if digest is None:
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            self.file_hashes[path] = digest
        return digest

    def key(self, unit):
        deps = unit.dependencies()
        if deps is None:
            return None
        h = self.base.copy()
        h.update(unit.relative(json.dumps(unit.args)).encode())
        h.update(unit.relative(unit.file).encode())
        for d in deps:
            h.update(f"{unit.relative(d)} {self.content(d)}\n".encode())
        return h.hexdigest()

    def check(self, unit):
        """(passed, whether clang-tidy ran, its output)"""
        key = None
        try:
            key = self.key(unit)
        except OSError:
            pass
        marker = os.path.join(self.cache, key) if key else None
        if marker and os.path.exists(marker):
            os.utime(marker)
            return True, False, ""
        run = subprocess.run([self.tidy, "-p", self.build, "--quiet", unit.file],
                             capture_output=True, text=True)
        output = run.stdout + run.stderr
        if run.returncode == 0 and marker:
            os.makedirs(self.cache, exist_ok=True)
            open(marker, "w").close()
        return run.returncode == 0, True, output

    def prune(self):
        limit = time.time() - KEEP_DAYS * 86400
        try:
            for name in os.listdir(self.cache):
                path = os.path.join(self.cache, name)
                if os.path.getmtime(path) < limit:
                    os.remove(path)
        except OSError:
            pass


def main():
    build, log, jobs, record, *patterns = sys.argv[1:]
    build = os.path.realpath(build)
    root = os.path.dirname(os.path.realpath(__file__))
    root = os.path.dirname(root)
    tidy = shutil.which("clang-tidy")
    if not tidy:
        print("clang-tidy is missing: run scripts/setup.sh", file=sys.stderr)
        return 2
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    regexes = [re.compile(p) for p in patterns]
    units = [Unit(e, root) for e in entries]
    units = [u for u in units if any(r.search(u.file) for r in regexes)]
    checker = Checker(build, root, tidy, record)
    failed = 0
    ran = 0
    with open(log, "w") as out, concurrent.futures.ThreadPoolExecutor(int(jobs)) as pool:
        for unit, (passed, checked, output) in zip(units, pool.map(checker.check, units)):
            ran += checked
            if not passed:
                failed += 1
                out.write(f"=== {unit.file}\n{output}\n")
        out.write(f"{len(units)} units: {ran} checked, {len(units) - ran} passed before "
                  f"unchanged, {failed} with findings\n")
    checker.prune()
    print(f"clang-tidy: {len(units)} units, {ran} checked, {len(units) - ran} unchanged since "
          "they passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
