#!/usr/bin/env bash
# Interstitial pacing end to end: the built game runs headless for 75 s of frames on a level that
# completes by itself (a crate drops into the goal), with the service layer and the ad front in
# the main scene and ad settings that make every load succeed quickly. The first completed
# level forces an interstitial; after it, levels keep ending every few seconds, and the next
# interstitial comes at the first level end once 30 s of ad-free play have passed, not before.
# The banner is shown once its first ad loaded. Usage: ads_interstitial.sh <gumlab> <source dir>
set -euo pipefail
bin="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A content folder that is the real one plus the service layer in the main scene and the
# self-completing fixture level as the whole level list.
content="$work/content"
mkdir -p "$content"
for entry in "$src"/content/*; do
  name="$(basename "$entry")"
  case "$name" in
    Scenes | Corvel | Data) cp -r "$entry" "$content/$name" ;;
    *) ln -s "$entry" "$content/$name" ;;
  esac
done
cp -r "$src/tests/data/content/ServiceLevels" "$content/ServiceLevels"
python3 "$src/tests/e2e/service_scene.py" "$content"

mkdir -p "$work/config"
cat > "$work/config/settings.json" <<'JSON'
{
  "adKeys": {"AdKeysCpiTest": {
    "InterstitialAdUnitId": "e2e0000000000001", "RewardedAdUnitId": "e2e0000000000002",
    "BannerAdUnitId": "e2e0000000000003", "TrackerAppToken": "e2etracker01",
    "TrackerEngagementEventToken": "", "TrackerLevelEndEventToken": "", "TrackerLevelLoopEventToken": "",
    "TrackerLevelStartEventToken": "", "TrackerSessionStartEventToken": null}},
  "sdkKeys": {"adMediation": "e2e-mediation-key"},
  "debug": {"tapCodePassword": "1593"},
  "network": {"reachability": "online"},
  "analytics": {"checkSeconds": 0.0},
  "tracker": {"attributionDelaySeconds": -1},
  "ads": {
    "initialize": {"mode": "succeed", "frames": 2},
    "countryCode": "US", "seed": 1,
    "interstitial": {"fillRate": 1.0, "latencySeconds": 0.5, "failure": "none", "durationSeconds": 2.0,
                     "neverReportsClosed": false, "revenue": 0.002},
    "banner": {"fillRate": 1.0, "latencySeconds": 0.2, "failure": "none", "revenue": 0.0002}
  }
}
JSON

GUMLAB_CONTENT="$content" "$bin" --headless --frames 4500 --report "$work/r.json" --data-dir "$work/data" \
  --config-dir "$work/config" --seed 1

python3 - "$work/r.json" "$work/data/analytics.jsonl" "$work/data/gumlab.log" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
assert report["errors"]["count"] == 0, report["errors"]
assert report["levelsCompleted"] >= 8, report

events = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
events = [e for e in events if e.get("kind") == "event"]
def param(e, name):
    return e.get("params", {}).get(name)

# Walk the event stream: every interstitial revenue record follows the level end it paced.
level_ends, shown_at = [], []
for e in events:
    if e["name"] == "level_end":
        level_ends.append(float(param(e, "total_play_time")))
    elif e["name"] == "qz_revenue" and param(e, "placement") == "interstitial":
        shown_at.append(len(level_ends) - 1)
    assert e["name"] != "qz_interstitial_not_ready", "an interstitial was due but not loaded"
assert len(shown_at) >= 2, ("interstitials after level ends", shown_at, level_ends)
# The first level end (index 0 = the unlock level) forces one.
assert shown_at[0] == 0, shown_at
# The second comes at the first level end with 30 s of play since the first, and not earlier.
first, second = level_ends[shown_at[0]], level_ends[shown_at[1]]
assert second - first >= 30.0, (first, second)
assert shown_at[1] >= 3, ("several levels ended in between", shown_at)
before = level_ends[shown_at[1] - 1]
assert before - first < 30.0, ("the level end before it already had 30 s", first, before)

log = open(sys.argv[3], encoding="utf-8").read()
assert log.count("[sdk.ads] showing a interstitial ad") == len(shown_at), "overlays shown != revenue records"
banner_paid = [e for e in events if e["name"] == "qz_revenue" and param(e, "placement") == "banner"]
assert banner_paid, "the banner never showed an ad"
assert "ShowBanner: no such banner" not in log
# No key reaches anything the run leaves behind: log, analytics, tracker records, report.
import os
data_dir = os.path.dirname(sys.argv[2])
left = [os.path.join(data_dir, n) for n in os.listdir(data_dir)] + [sys.argv[1]]
left = [p for p in left if os.path.isfile(p)]
assert any(p.endswith("tracker.jsonl") for p in left), left
for path in left:
    text = open(path, encoding="utf-8", errors="replace").read()
    for secret in ("e2e0000000000001", "e2e0000000000002", "e2e0000000000003", "e2etracker01", "e2e-mediation-key"):
        assert secret not in text, (secret, os.path.basename(path))
print("interstitials after level ends", shown_at, "play time", [round(level_ends[i], 2) for i in shown_at])
PY
echo "ads interstitial ok"
