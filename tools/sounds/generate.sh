#!/usr/bin/env bash
# Makes every sound clip the game plays: effects synthesised with sox, the enemies' voice words
# spoken by espeak-ng and turned into small cartoon voices.
#
#   tools/sounds/generate.sh [content-dir]     (default: content/ of this repository)
#
# Output: <content>/Sounds/Lab/<name>.ogg, <content>/Sounds/Enemy/<word>.ogg and
# <content>/Sounds/Music/World<N>.ogg (a loop per world of levels), mono 44.1 kHz Vorbis, peak-normalised (effects to -2 dBFS, the softer material thuds lower so a pile of props
# never drowns the gum sounds), with a short fade at both ends so nothing clicks. sox runs in
# repeatable mode, so the same tools give the same files; the files are committed, the game never
# runs this script. Needs sox and espeak-ng: scripts/install-deps.sh --content.
#
# Decisions:
# - Everything is short (well under 2 s; fanfares the longest) because effects compete for four
#   channels and the channel that ends first is the one taken.
# - Gum sounds share one rubbery voice: a filtered sawtooth whose pitch is bent (stretch rises,
#   snap falls) with fast tremolo for the rubber's wobble, plus a plucked-string twang.
# - The list of names is the game's: a name missing here is a sound the game asks for in vain.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
lab="$content/Sounds/Lab"
enemy="$content/Sounds/Enemy"
mkdir -p "$lab" "$enemy"

for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "generate.sh: $tool is needed (Debian package $tool)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
R=44100
# -R: fixed random seed, so noise is the same on every run. Intermediate files are float, so
# mixing never clips before the final normalisation.
SX=(sox -R -V1)
# A new mono clip of LEN seconds: syn OUT LEN "synth parameters" [effects...]. The oscillator is
# 6 dB down so filters and pitch bends have headroom; every clip is normalised at the end anyway.
syn() {
  local o="$1" len="$2" params="$3"; shift 3
  # shellcheck disable=SC2086
  "${SX[@]}" -n -r $R -c 1 -e floating-point -b 32 "$work/$o.wav" synth "$len" $params gain -6 "$@"
}
# Pitch bends with a fine time grid: the default smears the first tens of milliseconds.
BEND="bend -f 80 -o 32"
# Effects on an existing clip: fx IN OUT effects...
fx() { local in="$1" out="$2"; shift 2; "${SX[@]}" "$work/$in.wav" "$work/$out.wav" "$@"; }
# Mix with weights: mixw OUT w1 in1 w2 in2 ...
mixw() {
  local out="$1"; shift
  local args=()
  while (($#)); do args+=(-v "$1" "$work/$2.wav"); shift 2; done
  "${SX[@]}" -m "${args[@]}" -e floating-point -b 32 "$work/$out.wav"
}
# Concatenate: cat_ OUT in1 in2 ...
cat_() { local out="$1"; shift; local args=(); for a in "$@"; do args+=("$work/$a.wav"); done; "${SX[@]}" "${args[@]}" "$work/$out.wav"; }
# Silence in front: delay IN OUT SECONDS
delay() { fx "$1" "$2" pad "$3"; }
# A phone speaker gives little below a few hundred hertz and drowns quiet tails: every effect is
# compressed (a sound at -45 dB comes out at -12, one at -25 at -7; 1 ms attack, 0.3 s release)
# and given a little contrast before its peak is normalised, so its loudness (RMS), not only its
# peak, comes near full scale: about 4 dB more RMS for the same peak.
LOUD=(compand 0.001,0.3 "6:-70,-70,-45,-12,-25,-7,0,-2" 0 -90 contrast 40)
# Final clip: out DIR NAME IN PEAK_DB. Vorbis rounds a dense, compressed sound up by as much as a
# decibel and a half, so the default peak keeps 2 dB of room under full scale.
out() {
  local dir="$1" name="$2" in="$3" peak="${4:--2}"
  "${SX[@]}" "$work/$in.wav" -r $R -c 1 -C 5 "$dir/$name.ogg" highpass 25 "${LOUD[@]}" fade h 0.002 0 0.012 \
    norm "$peak"
}

# --- gum ---------------------------------------------------------------------------------------

# gum-start: grabbing and pulling the gum: a rubbery stretch that rises, with a squeak on top.
syn gs_body 0.34 "sawtooth 150" lowpass 1400 $BEND 0.01,1100,0.3 tremolo 23 45 fade q 0.015 0.34 0.12
syn gs_squeak 0.34 "sine 760" $BEND 0.04,900,0.26 tremolo 31 60 fade q 0.05 0.34 0.1
syn gs_pluck 0.3 "pluck 98" lowpass 900 fade l 0 0.3 0.25
mixw gs 1 gs_body 0.35 gs_squeak 0.6 gs_pluck
out "$lab" gum-start gs

# gum-end: letting go, the gum catches: a snap and a falling, wobbling twang.
syn ge_click 0.012 "whitenoise" highpass 2500 fade l 0 0.012 0.011
syn ge_twang 0.5 "pluck 220" $BEND 0,300,0.03 0.03,-900,0.35 tremolo 17 35 lowpass 3000 fade l 0 0.5 0.42
syn ge_body 0.36 "sawtooth 330" lowpass 1600 $BEND 0,-1200,0.3 tremolo 19 50 fade l 0.003 0.36 0.3
mixw ge 0.8 ge_click 1 ge_twang 0.55 ge_body
out "$lab" gum-end ge

# gum-shrink: a link let go: a quick rubbery zip back and a soft slap.
syn gsh_zip 0.2 "sawtooth 820" lowpass 2600 $BEND 0,-1900,0.17 tremolo 41 40 fade h 0.003 0.2 0.06
syn gsh_slap_n 0.05 "pinknoise" lowpass 1800 fade l 0 0.05 0.045
syn gsh_slap_t 0.08 "sine 180" $BEND 0,-500,0.07 fade l 0 0.08 0.07
mixw gsh_slap 0.7 gsh_slap_n 1 gsh_slap_t
delay gsh_slap gsh_slap_d 0.16
mixw gsh 1 gsh_zip 0.9 gsh_slap_d
out "$lab" gum-shrink gsh

# remove: a link popped off by a tap.
syn rm_pop 0.1 "sine 950" $BEND 0,-1500,0.06 fade l 0.001 0.1 0.085
syn rm_click 0.008 "whitenoise" bandpass 3000 1.5q fade l 0 0.008 0.007
mixw rm 1 rm_pop 0.25 rm_click
out "$lab" remove rm

# --- breaking and tearing ----------------------------------------------------------------------

# tear: a limb ripped loose: fibres giving way in ragged bursts that speed up, over a low groan.
syn tr_b1 0.09 "whitenoise" bandpass 2400 0.8q tremolo 31 90 fade l 0.002 0.09 0.05
syn tr_b2 0.07 "whitenoise" bandpass 3000 0.8q tremolo 47 90 fade l 0.002 0.07 0.04
syn tr_b3 0.12 "whitenoise" bandpass 2000 0.7q tremolo 59 95 fade l 0.002 0.12 0.07
syn tr_b4 0.16 "whitenoise" bandpass 2600 0.7q tremolo 73 95 fade l 0.002 0.16 0.12
delay tr_b2 tr_b2d 0.08
delay tr_b3 tr_b3d 0.14
delay tr_b4 tr_b4d 0.24
syn tr_low 0.42 "brownnoise" lowpass 900 tremolo 23 70 fade q 0.01 0.42 0.2
syn tr_groan 0.34 "sawtooth 110" $BEND 0,600,0.3 lowpass 800 tremolo 27 70 fade h 0.01 0.34 0.15
mixw tr 0.8 tr_b1 0.9 tr_b2d 1 tr_b3d 1 tr_b4d 0.7 tr_low 0.35 tr_groan
out "$lab" tear tr

# break: a joint snapping: a dry, woody crack with splinters and a short thump.
syn bk_snap 0.07 "whitenoise" bandpass 1700 1.2q fade l 0 0.07 0.065
syn bk_c1 0.018 "whitenoise" highpass 1200 fade l 0 0.018 0.016
syn bk_c2 0.012 "whitenoise" highpass 2000 fade l 0 0.012 0.011
syn bk_c3 0.01 "whitenoise" highpass 2500 fade l 0 0.01 0.009
delay bk_c2 bk_c2d 0.028
delay bk_c3 bk_c3d 0.061
syn bk_thump 0.22 "sine 130" $BEND 0,-900,0.18 fade l 0 0.22 0.2
syn bk_body 0.25 "brownnoise" lowpass 1000 fade l 0 0.25 0.23
mixw bk 1 bk_snap 0.8 bk_c1 0.6 bk_c2d 0.45 bk_c3d 0.9 bk_thump 0.5 bk_body
out "$lab" break bk

# prebreak: a joint about to give: a small creak and two little cracks.
syn pb_creak 0.16 "sawtooth 95" bandpass 1100 2q tremolo 33 80 fade h 0.01 0.16 0.08
syn pb_c1 0.01 "whitenoise" highpass 1800 fade l 0 0.01 0.009
delay pb_c1 pb_c1d 0.11
syn pb_c2 0.008 "whitenoise" highpass 2500 fade l 0 0.008 0.007
delay pb_c2 pb_c2d 0.15
mixw pb 1 pb_creak 0.7 pb_c1d 0.5 pb_c2d
out "$lab" prebreak pb -3

# hit: a punch landing: low thud with a slap on top.
syn ht_thud 0.2 "sine 150" $BEND 0,-1000,0.12 fade l 0 0.2 0.18
syn ht_slap 0.035 "whitenoise" lowpass 3500 fade l 0 0.035 0.03
mixw ht 1 ht_thud 0.7 ht_slap
out "$lab" hit ht

# comes-off: a part coming loose: a hollow rising "thwop".
syn co_thwop 0.16 "sine 260" $BEND 0,1300,0.08 0.09,-400,0.06 fade l 0.002 0.16 0.12
syn co_click 0.01 "whitenoise" bandpass 2500 1q fade l 0 0.01 0.009
mixw co 1 co_thwop 0.5 co_click
out "$lab" comes-off co

# --- collisions, one per material ---------------------------------------------------------------

# clay: a dull, wet splat.
syn cc_splat 0.18 "brownnoise" lowpass 600 fade l 0.002 0.18 0.16
syn cc_thud 0.14 "sine 95" $BEND 0,-500,0.12 fade l 0 0.14 0.12
mixw cc 1 cc_splat 0.7 cc_thud
out "$lab" collision-clay cc -4

# common: wood and stone: a knock.
syn cm_knock 0.14 "pluck 330" lowpass 2500 fade l 0 0.14 0.12
syn cm_body 0.12 "sine 170" $BEND 0,-300,0.1 fade l 0 0.12 0.1
syn cm_click 0.01 "whitenoise" bandpass 2200 1q fade l 0 0.01 0.009
mixw cm 1 cm_knock 0.8 cm_body 0.5 cm_click
out "$lab" collision-common cm -3

# metal: a clang with inharmonic partials ringing out at different rates.
syn mt_p1 0.7 "sine 523" fade l 0 0.7 0.68
syn mt_p2 0.5 "sine 1341" fade l 0 0.5 0.48
syn mt_p3 0.35 "sine 2233" fade l 0 0.35 0.34
syn mt_p4 0.22 "sine 3170" fade l 0 0.22 0.21
syn mt_click 0.01 "whitenoise" highpass 3000 fade l 0 0.01 0.009
mixw mt 1 mt_p1 0.7 mt_p2 0.5 mt_p3 0.35 mt_p4 0.6 mt_click
out "$lab" collision-metal mt -3

# soft: a cushion or a body: a muffled thump.
syn cs_thump 0.12 "pinknoise" lowpass 350 fade l 0.004 0.12 0.1
syn cs_low 0.1 "sine 75" $BEND 0,-300,0.08 fade l 0.002 0.1 0.09
mixw cs 1 cs_thump 0.8 cs_low
out "$lab" collision-soft cs -5

# toy: hollow plastic: a light "tock".
syn ty_tock 0.07 "sine 980" $BEND 0,-200,0.05 fade l 0 0.07 0.06
syn ty_ring 0.05 "sine 2350" fade l 0 0.05 0.045
syn ty_click 0.006 "whitenoise" highpass 3000 fade l 0 0.006 0.005
mixw ty 1 ty_tock 0.4 ty_ring 0.6 ty_click
out "$lab" collision-toy ty -3

# --- gimmicks ----------------------------------------------------------------------------------

# cannon-shot: a crack and a deep boom with a whoosh.
syn cn_crack 0.03 "whitenoise" lowpass 5000 fade l 0 0.03 0.028
syn cn_boom 0.7 "brownnoise" lowpass 380 fade l 0.003 0.7 0.66
syn cn_sub 0.5 "sine 70" $BEND 0,-700,0.4 fade l 0 0.5 0.46
syn cn_whoosh 0.45 "pinknoise" bandpass 900 1q fade q 0.05 0.45 0.35
mixw cn_mix 0.8 cn_crack 1 cn_boom 0.9 cn_sub 0.3 cn_whoosh
fx cn_mix cn overdrive 8 10
out "$lab" cannon-shot cn

# explosion: a big rolling boom with crackle.
syn ex_boom 1.4 "brownnoise" lowpass 700 fade l 0.004 1.4 1.32
syn ex_sub 1.0 "sine 55" $BEND 0,-800,0.8 fade l 0 1.0 0.95
syn ex_crackle 0.9 "whitenoise" highpass 1500 tremolo 47 95 fade l 0.01 0.9 0.85
syn ex_crack 0.04 "whitenoise" fade l 0 0.04 0.038
mixw ex_mix 1 ex_boom 0.9 ex_sub 0.25 ex_crackle 0.8 ex_crack
fx ex_mix ex overdrive 10 20 reverb 30 50 60
out "$lab" explosion ex

# golem-explode: a golem bursting: boom plus tumbling blocks.
syn ge2_boom 1.1 "brownnoise" lowpass 600 fade l 0.004 1.1 1.05
syn gx_b1 0.09 "brownnoise" bandpass 900 1q fade l 0 0.09 0.085
syn gx_b2 0.08 "brownnoise" bandpass 1300 1q fade l 0 0.08 0.075
syn gx_b3 0.1 "brownnoise" bandpass 700 1q fade l 0 0.1 0.095
delay gx_b1 gx_b1d 0.18
delay gx_b2 gx_b2d 0.31
delay gx_b3 gx_b3d 0.47
delay gx_b1 gx_b4d 0.62
syn gx_sub 0.8 "sine 60" $BEND 0,-700,0.6 fade l 0 0.8 0.75
mixw gx_mix 1 ge2_boom 0.9 gx_sub 0.8 gx_b1d 0.7 gx_b2d 0.6 gx_b3d 0.45 gx_b4d
fx gx_mix gx overdrive 6 10 reverb 25 50 50
out "$lab" golem-explode gx

# lightning: an electric zap: buzzing sawtooth and sizzle chopped fast, with a crack.
syn lt_buzz 0.5 "sawtooth 92" tremolo 71 100 highpass 300 fade l 0.002 0.5 0.42
syn lt_sizzle 0.5 "whitenoise" highpass 2500 tremolo 53 100 fade l 0.002 0.5 0.45
syn lt_crack 0.025 "whitenoise" fade l 0 0.025 0.024
mixw lt_mix 0.8 lt_buzz 0.6 lt_sizzle 1 lt_crack
fx lt_mix lt overdrive 15 10
out "$lab" lightning lt

# charge: electricity building up: a rising whine.
syn ch_whine 0.8 "sawtooth 140" $BEND 0,2600,0.75 lowpass 4000 tremolo 29 45 fade q 0.12 0.8 0.06
syn ch_hum 0.8 "sine 280" $BEND 0,2600,0.75 fade q 0.1 0.8 0.06
mixw ch 0.7 ch_whine 0.6 ch_hum
out "$lab" charge ch -3

# open: a lid opening: a short creak and a latch click.
syn op_creak 0.22 "sawtooth 140" $BEND 0,500,0.2 bandpass 1400 2q tremolo 27 70 fade h 0.02 0.22 0.08
syn op_click 0.015 "whitenoise" bandpass 2800 1.5q fade l 0 0.015 0.013
delay op_click op_clickd 0.2
mixw op 0.8 op_creak 1 op_clickd
out "$lab" open op -2

# open-cage: a cage door swinging open: metal creak, then a clank.
syn oc_creak 0.35 "sawtooth 180" $BEND 0,700,0.3 bandpass 1700 3q tremolo 35 75 fade h 0.02 0.35 0.1
syn oc_p1 0.4 "sine 740" fade l 0 0.4 0.38
syn oc_p2 0.3 "sine 1867" fade l 0 0.3 0.29
syn oc_hit 0.015 "whitenoise" highpass 2000 fade l 0 0.015 0.014
mixw oc_clank 1 oc_p1 0.6 oc_p2 0.8 oc_hit
delay oc_clank oc_clankd 0.32
mixw oc 0.7 oc_creak 1 oc_clankd
out "$lab" open-cage oc

# --- golems and waves --------------------------------------------------------------------------

# golem-appear: a golem assembling: a ground rumble rising into a bright shimmer.
syn ga_rumble 1.0 "brownnoise" lowpass 220 tremolo 9 60 fade q 0.1 1.0 0.3
syn ga_rise 0.9 "sine 220" $BEND 0,2000,0.8 tremolo 26 50 fade q 0.2 0.9 0.15
syn ga_sparkle 0.5 "sine 1760" tremolo 37 90 fade q 0.05 0.5 0.3
delay ga_sparkle ga_sparkled 0.55
mixw ga_mix 1 ga_rumble 0.45 ga_rise 0.35 ga_sparkled
fx ga_mix ga reverb 40 50 70
out "$lab" golem-appear ga

# golem-appear2: a heavy landing: two stomps and a sparkle.
syn ga2_s 0.25 "sine 80" $BEND 0,-600,0.2 fade l 0 0.25 0.23
syn ga2_n 0.2 "brownnoise" lowpass 500 fade l 0 0.2 0.19
mixw ga2_stomp 1 ga2_s 0.7 ga2_n
delay ga2_stomp ga2_stomp2 0.22
syn ga2_sp 0.45 "sine 2093" tremolo 41 90 fade q 0.02 0.45 0.35
delay ga2_sp ga2_spd 0.3
mixw ga2_mix 1 ga2_stomp 1 ga2_stomp2 0.3 ga2_spd
fx ga2_mix ga2 reverb 30 50 60
out "$lab" golem-appear2 ga2

# wave: a new wave of enemies: a short war horn, root and fifth.
syn wv_root 0.9 "sawtooth 196" $BEND 0,100,0.08 lowpass 1400 tremolo 5 15 fade q 0.06 0.9 0.3
syn wv_fifth 0.9 "sawtooth 294" $BEND 0,100,0.08 lowpass 1400 tremolo 5 15 fade q 0.06 0.9 0.3
mixw wv_mix 1 wv_root 0.7 wv_fifth
fx wv_mix wv reverb 30 50 60
out "$lab" wave wv -3

# --- fanfares and announcements ------------------------------------------------------------------

# A bright brass-like note: note OUT FREQ LEN
note() {
  local o="$1" f="$2" len="$3"
  syn "${o}_a" "$len" "sawtooth "$f"" lowpass 3200 fade q 0.01 "$len" "$(awk "BEGIN{print $len*0.6}")"
  syn "${o}_b" "$len" "square "$(awk "BEGIN{print $f*2}")"" lowpass 4000 fade q 0.01 "$len" "$(awk "BEGIN{print $len*0.6}")"
  mixw "$o" 1 "${o}_a" 0.2 "${o}_b"
}

# completed: a level cleared: a quick rising arpeggio, C E G C.
note cp_1 523.25 0.12
note cp_2 659.26 0.12
note cp_3 783.99 0.12
note cp_4 1046.5 0.55
cat_ cp_seq cp_1 cp_2 cp_3 cp_4
fx cp_seq cp reverb 30 50 60
out "$lab" completed cp -4

# finish: the end of a bout: a fuller fanfare, G C E, then a held chord.
note fn_1 392.00 0.14
note fn_2 523.25 0.14
note fn_3 659.26 0.14
note fn_c1 523.25 0.9
note fn_c2 659.26 0.9
note fn_c3 783.99 0.9
note fn_c4 1046.5 0.9
mixw fn_chord 1 fn_c1 0.8 fn_c2 0.8 fn_c3 0.6 fn_c4
cat_ fn_seq fn_1 fn_2 fn_3 fn_chord
fx fn_seq fn reverb 35 50 70
out "$lab" finish fn -3

# announcement: attention, please: a two-tone bell, high then low.
bell() {
  local o="$1" f="$2"
  syn "${o}_1" 0.7 "sine "$f"" fade l 0 0.7 0.68
  syn "${o}_2" 0.45 "sine "$(awk "BEGIN{print $f*2.76}")"" fade l 0 0.45 0.44
  syn "${o}_3" 0.25 "sine "$(awk "BEGIN{print $f*5.4}")"" fade l 0 0.25 0.24
  mixw "$o" 1 "${o}_1" 0.4 "${o}_2" 0.15 "${o}_3"
}
bell an_hi 1318.5
bell an_lo 1046.5
delay an_lo an_lod 0.32
mixw an_mix 1 an_hi 1 an_lod
fx an_mix an reverb 40 50 80
out "$lab" announcement an

# --- enemy voices --------------------------------------------------------------------------------

# Each word: espeak-ng with a voice variant and pitch, then pitched up and sped up into a small
# cartoon voice, with a touch of chorus so it does not sound like a plain speech synthesiser.
# voice WORD TEXT VARIANT ESPEAK_PITCH SHIFT_CENTS TEMPO
voice() {
  local word="$1" text="$2" variant="$3" p="$4" cents="$5" tempo="$6"
  espeak-ng -v "en-us+$variant" -p "$p" -s 150 -a 160 -w "$work/v_$word.raw.wav" "$text"
  "${SX[@]}" "$work/v_$word.raw.wav" -r $R -c 1 -b 16 "$work/v_$word.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse \
    pitch "$cents" tempo -s "$tempo" highpass 180 lowpass 7500 chorus 0.7 0.8 35 0.3 0.25 2 -s \
    treble 4 3000
  out "$enemy" "$word" "v_$word"
}
voice hello  "Hello!"    f2 70 700 1.15
voice hi     "Hi!"       m3 75 750 1.1
voice really "Really?"   f4 80 650 1.15
voice well   "Well..."   m2 60 700 1.1
voice isee   "I see."    f3 65 700 1.1
voice what   "What?!"    m4 85 800 1.15
voice huh    "Huh?"      f1 80 700 1.1
voice ohmy   "Oh my!"    f5 75 650 1.1
voice jesus  "Jesus!"    m1 70 750 1.15

# --- music ---------------------------------------------------------------------------------------

# One loop per world of levels: four bars of a chord progression at a relaxed tempo, a soft pad,
# a plucked bass on beats one and three, an arpeggio in eighths and a light off-beat tick. Every
# note ends inside its bar and the bars are cut to the sample, so the loop joins without a gap or
# a click. The game plays it well under the effects (SystemService::MUSIC_VOLUME).
# music NAME BPM CHORD... ; a chord is a semitone offset from A 440 and m for minor ("-9" C, "-4m" F m)
music() {
  local name="$1" bpm="$2"; shift 2
  local beat bar eighth n=0 bars=()
  beat="$(awk "BEGIN{printf \"%.6f\", 60/$bpm}")"
  bar="$(awk "BEGIN{printf \"%.6f\", 240/$bpm}")"
  eighth="$(awk "BEGIN{printf \"%.6f\", 30/$bpm}")"
  for chord in "$@"; do
    local root="${chord%m}" third=4
    [[ "$chord" == *m ]] && third=3
    local tones=("$root" "$((root + third))" "$((root + 7))" "$((root + 12))")
    local b="${name}_$n"
    syn "${b}_p1" "$bar" "triangle %$((root - 12))" lowpass 900 fade h 0.15 "$bar" 0.3
    syn "${b}_p2" "$bar" "triangle %$((root + third - 12))" lowpass 900 fade h 0.15 "$bar" 0.3
    syn "${b}_p3" "$bar" "triangle %$((root + 7 - 12))" lowpass 900 fade h 0.15 "$bar" 0.3
    local half
    half="$(awk "BEGIN{printf \"%.6f\", 120/$bpm}")"
    syn "${b}_bass1" "$half" "pluck %$((root - 24))" lowpass 600 fade l 0 "$half" 0.05
    cat_ "${b}_bass" "${b}_bass1" "${b}_bass1"
    local arp=() order=(0 1 2 3 2 1 2 1)
    for i in 0 1 2 3 4 5 6 7; do
      syn "${b}_a$i" "$eighth" "pluck %${tones[${order[$i]}]}" lowpass 3500 fade l 0 "$eighth" 0.03
      arp+=("${b}_a$i")
    done
    cat_ "${b}_arp" "${arp[@]}"
    syn "${b}_tick1" "$eighth" "whitenoise" highpass 6000 fade l 0 0.03 0.03 pad 0 "$(awk "BEGIN{print $eighth-0.03}")"
    syn "${b}_rest" "$eighth" "sine 1" vol 0
    cat_ "${b}_ticks" "${b}_rest" "${b}_tick1" "${b}_rest" "${b}_tick1" "${b}_rest" "${b}_tick1" "${b}_rest" "${b}_tick1"
    mixw "${b}_mix" 0.22 "${b}_p1" 0.18 "${b}_p2" 0.18 "${b}_p3" 0.9 "${b}_bass" 0.45 "${b}_arp" 0.12 "${b}_ticks"
    fx "${b}_mix" "$b" trim 0 "$bar"
    bars+=("$b")
    n=$((n + 1))
  done
  cat_ "${name}_loop" "${bars[@]}"
  "${SX[@]}" "$work/${name}_loop.wav" -r $R -c 1 -C 4 "$music/$name.ogg" highpass 30 norm -3
}
music="$content/Sounds/Music"
mkdir -p "$music"
# C  A m  F  G: the lab, bright and easy.
music World1 96 -9 0m -4 -2
# D m  B flat  F  C: the enemies' world, a little cheeky.
music World2 108 -7m -11 -4 -9
# E m  C  G  D: machines and golems, steady and busy.
music World3 112 -5m -9 -2 -7
# F  D m  B flat  C: the gimmicks, light and bouncy.
music World4 100 -4 -7m -11 -9

# --- listen check --------------------------------------------------------------------------------

printf '%-26s %8s %9s %9s\n' clip seconds "peak dB" "rms dB"
for f in "$lab"/*.ogg "$enemy"/*.ogg "$music"/*.ogg; do
  len="$(soxi -D "$f")"
  stats="$(sox "$f" -n stats 2>&1)"
  peak="$(awk '/^Pk lev dB/{print $4}' <<<"$stats")"
  rms="$(awk '/^RMS lev dB/{print $4}' <<<"$stats")"
  printf '%-26s %8.3f %9.1f %9.1f\n' "${f#"$content"/Sounds/}" "$len" "$peak" "$rms"
done
