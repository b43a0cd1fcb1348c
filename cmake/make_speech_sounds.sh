#!/usr/bin/env bash
# Records the spoken words of the speech queue with espeak-ng, one WAV file per
# token and voice: SPEAK<voice><_ or A><token>.WAV, in the folder given.
# sox, when installed, trims the silence espeak leaves around each word (the
# queue waits for each word to end before the next) and makes the alert chime.
set -euo pipefail

out=${1:?usage: make_speech_sounds.sh OUTPUT_FOLDER}
mkdir -p "$out"

# token character : word
words=(
  1:one 2:two 3:three 4:four 5:five 6:six 7:seven 8:eight 9:nine
  s:hundred j:ten
  a:eleven b:twelve c:thirteen d:fourteen e:fifteen f:sixteen g:seventeen h:eighteen i:nineteen
  k:twenty l:thirty m:forty n:fifty o:sixty p:seventy q:eighty r:ninety
  t:thousand u:million v:billion
)
declare -A voices=([F]=en+f3 [M]=en+m3)

have_sox=0
command -v sox >/dev/null && have_sox=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for letter in "${!voices[@]}"; do
  for entry in "${words[@]}"; do
    token=${entry%%:*}
    word=${entry#*:}
    target="$out/SPEAK${letter}_${token}.WAV"
    if [ "$have_sox" = 1 ]; then
      espeak-ng -v "${voices[$letter]}" -w "$tmp/raw.wav" "$word"
      sox -q "$tmp/raw.wav" "$target" silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
    else
      espeak-ng -v "${voices[$letter]}" -w "$target" "$word"
    fi
  done
  # The motion alert: a falling two-tone chime, the same in both voices.
  alert="$out/SPEAK${letter}AM.WAV"
  if [ "$have_sox" = 1 ]; then
    sox -q -n -r 22050 -b 16 -c 1 "$alert" synth 0.12 sine 1000 : synth 0.12 sine 750 fade 0.01 0 0.01
  else
    espeak-ng -v "${voices[$letter]}" -w "$alert" "alert"
  fi
done
