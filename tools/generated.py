"""Generated content under the repository root: which files differ from what a generator makes,
and writing them. The generators share it so that --check means the same thing in each."""
import os


def stale_files(root, outputs):
    """The relative paths of `outputs` ({path: text}) whose file under `root` is missing or differs."""
    stale = []
    for rel, text in outputs.items():
        path = os.path.join(root, rel)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            stale.append(rel)
    return stale


def write_files(root, outputs, rels):
    """Writes the files `rels` of `outputs`, making their folders."""
    for rel in rels:
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(outputs[rel])
