# The payload table as the build writes it (payload_table.txt), for the shell
# scripts and tests, as payload_table.py reads it for Python.

# payload_rows TABLE: the rows in table order, one line each:
# RESOURCE|FILE|PLAIN, where PLAIN is empty for a row stored as it is.
payload_rows() {
    sed -n 's/^row=//p' "$1"
}
