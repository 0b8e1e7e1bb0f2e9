# Figures the bench scripts share: time stamps, medians with their range,
# ratios and grouped numbers. Sourced by installer.sh and update.sh.

now_ns() { date +%s%N; }

# Seconds since a now_ns stamp, with two decimals.
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.2f", (b - a) / 1e9 }'; }

# "4.20 3.90 4.31" -> "4.20 (3.90 - 4.31)": the median and the range.
median_range() {
  printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { printf "%s (%s - %s)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

median() { median_range "$1" | cut -d' ' -f1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# 38956374 -> 38,956,374
grouped() { printf '%s' "$1" | sed ':a;s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/;ta'; }
