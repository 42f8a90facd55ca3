# Writes the Debian changelog of the packages from CHANGELOG.md: one entry, for the packaged
# version, whose items are the points of that version's section of CHANGELOG.md (of its "Unreleased"
# one while the version has no section yet), rewrapped to fit 80 columns, without Markdown's quotes.
#   awk -v version=... -v maintainer=... -v date=... -f changelog.awk CHANGELOG.md CHANGELOG.md
# The file is read twice: first to find the version's section, then to copy it.
function put_item(    count, words, line, i) {
    if (item == "") return
    gsub(/`/, "", item)
    count = split(item, words, " ")
    line = "  *"
    for (i = 1; i <= count; i++) {
        if (length(line) + 1 + length(words[i]) > 78 && line !~ /^ *\*?$/) {
            print line
            line = "   "
        }
        line = line " " words[i]
    }
    print line
    item = ""
    items++
}
NR == FNR { if ($0 == "## " version) released = 1; next }
FNR == 1 { print "tonvert (" version ") unstable; urgency=medium"; print "" }
/^## / { put_item(); copying = $0 == "## " (released ? version : "Unreleased"); next }
copying && /^- / { put_item(); item = substr($0, 3); next }
copying && /^  +[^ ]/ { item = item " " $0; next }
END {
    put_item()
    if (!items) {
        print "CHANGELOG.md has no points for " version > "/dev/stderr"
        exit 1
    }
    print ""
    print " -- " maintainer "  " date
}
