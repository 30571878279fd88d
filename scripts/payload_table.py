"""The payload table as the build writes it for tests and scripts
(payload_table.txt in the build folder, made from cmake/payload.cmake)."""
from dataclasses import dataclass


@dataclass(frozen=True)
class Row:
    resource: str      # the name the program asks for
    file: str          # the file in the installation set and the working folder
    plain: str         # the plain file a compressed row is packed from, or ""


@dataclass(frozen=True)
class PayloadTable:
    rows: tuple
    app_title: str
    work_folder: str               # the working folder's name in the temporary folder
    setup_program: str
    compressed_setup_program: str
    installation_list: str

    def files(self):
        """The payload files in table order."""
        return [row.file for row in self.rows]


def read(path):
    values = {}
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            key, value = line.split("=", 1)
            if key == "row":
                rows.append(Row(*value.split("|")))
            else:
                values[key] = value
    return PayloadTable(rows=tuple(rows), **values)
