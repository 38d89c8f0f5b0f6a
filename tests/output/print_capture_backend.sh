#!/bin/sh
# CUPS backend for the printing tests: stores each job's document in the folder named by the
# device URI (capture:/folder) as job-ID.pdf, with its title and options beside it. The .pdf
# appears last and at once, so a test that sees it sees a complete job.
if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Test capture"'
    exit 0
fi
dir=${DEVICE_URI#capture:}
printf '%s' "$3" >"$dir/job-$1.title" || exit 1
printf '%s' "$5" >"$dir/job-$1.options" || exit 1
cat ${6:+"$6"} >"$dir/job-$1.part" || exit 1
mv "$dir/job-$1.part" "$dir/job-$1.pdf"
