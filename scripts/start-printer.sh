#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and adds the PDF queue the printing tests use:
# queue "Brelunda_PDF" (printer-driver-cups-pdf) writing every job as a PDF file into
# /var/spool/cups-pdf/brelunda. Run as root; safe to run again: what is there already is left alone.
set -euo pipefail

queue="${BRELUNDA_PDF_QUEUE:-Brelunda_PDF}"
out_dir="${BRELUNDA_PDF_DIR:-/var/spool/cups-pdf/brelunda}"
conf_name="brelunda"
ppd="/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"

if [ "$(id -u)" -ne 0 ]; then
  echo "start-printer.sh: needs root to start cupsd and add a queue" >&2
  exit 1
fi
for tool in cupsd lpstat lpadmin cupsenable cupsaccept; do
  command -v "$tool" >/dev/null || { echo "start-printer.sh: $tool missing (install cups, cups-bsd)" >&2; exit 1; }
done
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "start-printer.sh: printer-driver-cups-pdf missing" >&2; exit 1; }

# The backend reads /etc/cups/cups-pdf-<name>.conf for a device URI cups-pdf:/<name>, so the test
# queue gets its own fixed output folder without touching the system's default PDF printer.
mkdir -p "$out_dir"
chmod 0777 "$out_dir"
conf="/etc/cups/cups-pdf-${conf_name}.conf"
wanted_conf="Out ${out_dir}
AnonDirName ${out_dir}
Label 1
TitlePref 0
"
if [ ! -f "$conf" ] || [ "$(cat "$conf")" != "$(printf '%s' "$wanted_conf")" ]; then
  printf '%s' "$wanted_conf" >"$conf"
fi

# Debian's AppArmor profile of the backend reads only the system-wide cups-pdf.conf; where it is
# enforced, the backend runs in complain mode so that the queue's own settings are read.
if [ "$(cat /sys/module/apparmor/parameters/enabled 2>/dev/null)" = "Y" ]; then
  if command -v aa-complain >/dev/null; then
    aa-complain /usr/lib/cups/backend/cups-pdf >/dev/null
  else
    echo "start-printer.sh: AppArmor is on and aa-complain (apparmor-utils) is missing;" \
         "the PDF queue may not read ${conf}" >&2
  fi
fi

if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  mkdir -p /run/cups /var/spool/cups /var/cache/cups /var/log/cups
  cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.2
  done
  lpstat -r 2>/dev/null | grep -q "is running" || { echo "start-printer.sh: cupsd did not start" >&2; exit 1; }
fi

# cups-pdf ignores the copies a job asks for; with manual copies the filter chain makes them, so
# the written PDF holds every copy.
if ! lpstat -v "$queue" >/dev/null 2>&1 || ! grep -q '^\*cupsManualCopies: True' "/etc/cups/ppd/${queue}.ppd" 2>/dev/null; then
  queue_ppd="$(mktemp)"
  sed '/^\*PCFileName/a *cupsManualCopies: True' "$ppd" >"$queue_ppd"
  lpadmin -p "$queue" -v "cups-pdf:/${conf_name}" -P "$queue_ppd" -o printer-is-shared=false 2>/dev/null
  rm -f "$queue_ppd"
fi
cupsenable "$queue"
cupsaccept "$queue"
if ! lpstat -d 2>/dev/null | grep -q "destination:"; then
  lpadmin -d "$queue"
fi
echo "start-printer.sh: queue $queue ready, output in $out_dir"
