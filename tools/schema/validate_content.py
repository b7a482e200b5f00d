#!/usr/bin/env python3
"""Validates every template of content/ against the schema the game writes (gumlab --dump-schema).

A template is a JSON object with "components", "children" or "template" at its top (scenes,
prefabs, levels); the other content files (materials, lists, clips) have readers of their own.
Every error is printed with its file and JSON pointer; the exit code is 1 when any was found,
and also when fewer templates than --min were seen, so a broken file walk cannot pass quietly.

The validator is the part of JSON Schema (draft 7) that the game's schema uses, in the standard
library only, so the check runs wherever python3 does: type, enum, const, properties,
additionalProperties, required, items, minItems, maxItems, minLength, minimum, pattern, allOf,
anyOf, not, if/then and "$ref" into the document's own "definitions" (which may group
definitions: "#/definitions/components/Rigidbody"). A keyword it does not know is an error of the
schema, never silently passed.

Usage: validate_content.py GUMLAB_BINARY CONTENT_DIR [--min N]
"""
import argparse
import json
import pathlib
import re
import subprocess
import sys

KNOWN = {
    "$schema", "title", "definitions", "$ref", "type", "enum", "const", "properties",
    "additionalProperties", "required", "items", "minItems", "maxItems", "minLength", "minimum",
    "pattern", "allOf", "anyOf", "not", "if", "then",
}


def pointer(path):
    return "/" + "/".join(str(p).replace("~", "~0").replace("/", "~1") for p in path)


def is_type(value, name):
    # bool is an int in Python, but not a number in JSON.
    if name == "boolean":
        return isinstance(value, bool)
    if name == "integer":
        return isinstance(value, int) and not isinstance(value, bool) or (
            isinstance(value, float) and value.is_integer())
    if name == "number":
        return isinstance(value, (int, float)) and not isinstance(value, bool)
    if name == "null":
        return value is None
    return isinstance(value, {"string": str, "array": list, "object": dict}[name])


def same(a, b):
    """JSON equality: 1 == 1.0, but true != 1."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    return a == b


class Validator:
    def __init__(self, root):
        self.root = root
        self.check_schema(root)

    def check_schema(self, s, where="#"):
        if isinstance(s, bool):
            return
        if not isinstance(s, dict):
            raise ValueError(f"schema {where}: not an object")
        unknown = set(s) - KNOWN
        if unknown:
            raise ValueError(f"schema {where}: keywords this validator does not know: {sorted(unknown)}")
        for name, sub in s.get("properties", {}).items():
            self.check_schema(sub, f"{where}/properties/{name}")
        for name, sub in s.get("definitions", {}).items():
            self.check_definition(sub, f"{where}/definitions/{name}")
        for key in ("allOf", "anyOf"):
            for i, sub in enumerate(s.get(key, [])):
                self.check_schema(sub, f"{where}/{key}/{i}")
        for key in ("items", "additionalProperties", "not", "if", "then"):
            if key in s:
                self.check_schema(s[key], f"{where}/{key}")

    def check_definition(self, d, where):
        # A definition with no keyword at all is a group of definitions ("components/Rigidbody").
        if isinstance(d, dict) and d and not set(d) & KNOWN:
            for name, sub in d.items():
                self.check_definition(sub, f"{where}/{name}")
        else:
            self.check_schema(d, where)

    def resolve(self, ref):
        if not ref.startswith("#/"):
            raise ValueError(f"only local references are supported: {ref}")
        node = self.root
        for part in ref[2:].split("/"):
            node = node[part.replace("~1", "/").replace("~0", "~")]
        return node

    def errors(self, value, s, path=()):
        """Yields (path, message) for each way `value` breaks schema `s`."""
        if s is True:
            return
        if s is False:
            yield path, f"{json.dumps(value)[:80]} is not allowed here"
            return
        if "$ref" in s:
            yield from self.errors(value, self.resolve(s["$ref"]), path)
        if "type" in s:
            names = s["type"] if isinstance(s["type"], list) else [s["type"]]
            if not any(is_type(value, n) for n in names):
                yield path, f"{json.dumps(value)[:80]} is not of type {' or '.join(names)}"
                return
        if "enum" in s and not any(same(value, e) for e in s["enum"]):
            yield path, f"{json.dumps(value)[:80]} is not one of {json.dumps(s['enum'])[:200]}"
        if "const" in s and not same(value, s["const"]):
            yield path, f"{json.dumps(value)[:80]} is not {json.dumps(s['const'])}"
        if isinstance(value, str):
            if len(value) < s.get("minLength", 0):
                yield path, f"{json.dumps(value)} is shorter than {s['minLength']}"
            if "pattern" in s and not re.search(s["pattern"], value):
                yield path, f"{json.dumps(value)} does not match {s['pattern']}"
        if is_type(value, "number") and "minimum" in s and value < s["minimum"]:
            yield path, f"{value} is less than {s['minimum']}"
        if isinstance(value, list):
            yield from self.array_errors(value, s, path)
        if isinstance(value, dict):
            yield from self.object_errors(value, s, path)
        for sub in s.get("allOf", []):
            yield from self.errors(value, sub, path)
        if "anyOf" in s and not any(self.valid(value, sub) for sub in s["anyOf"]):
            yield path, f"{json.dumps(value)[:80]} is not valid under any of the given schemas"
        if "not" in s and self.valid(value, s["not"]):
            yield path, f"{json.dumps(value)[:80]} must not match {json.dumps(s['not'])[:120]}"
        if "if" in s and "then" in s and self.valid(value, s["if"]):
            yield from self.errors(value, s["then"], path)

    def array_errors(self, value, s, path):
        if len(value) < s.get("minItems", 0):
            yield path, f"expected at least {s['minItems']} items, got {len(value)}"
        if "maxItems" in s and len(value) > s["maxItems"]:
            yield path, f"expected at most {s['maxItems']} items, got {len(value)}"
        if "items" in s:
            for i, item in enumerate(value):
                yield from self.errors(item, s["items"], path + (i,))

    def object_errors(self, value, s, path):
        for key in s.get("required", []):
            if key not in value:
                yield path, f"{json.dumps(key)} is a required property"
        props = s.get("properties", {})
        extra = sorted(k for k in value if k not in props)
        for key in set(value) & set(props):
            yield from self.errors(value[key], props[key], path + (key,))
        more = s.get("additionalProperties", True)
        if more is False and extra:
            yield path, f"Additional properties are not allowed ({', '.join(map(json.dumps, extra))} unexpected)"
        elif isinstance(more, dict):
            for key in extra:
                yield from self.errors(value[key], more, path + (key,))

    def valid(self, value, s):
        return next(iter(self.errors(value, s)), None) is None


def is_template(doc):
    return isinstance(doc, dict) and any(k in doc for k in ("components", "children", "template"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("content")
    ap.add_argument("--min", type=int, default=1)
    args = ap.parse_args()

    out = subprocess.run([args.binary, "--dump-schema"], check=True, capture_output=True, text=True).stdout
    validator = Validator(json.loads(out))

    checked, failures = 0, 0
    for file in sorted(pathlib.Path(args.content).rglob("*.json")):
        try:
            doc = json.loads(file.read_text(encoding="utf-8"))
        except (ValueError, UnicodeDecodeError) as e:
            print(f"{file}: not JSON: {e}")
            failures += 1
            continue
        if not is_template(doc):
            continue
        checked += 1
        for path, message in sorted(validator.errors(doc, validator.root), key=lambda e: [str(p) for p in e[0]]):
            print(f"{file}: {pointer(path)}: {message[:300]}")
            failures += 1
    print(f"{checked} templates checked, {failures} errors")
    if checked < args.min:
        print(f"expected at least {args.min} templates under {args.content}")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
