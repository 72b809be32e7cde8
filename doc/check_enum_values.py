"""Doxygen does not warn about enumeration values without documentation: this fails the `doc`
target for each status constant of the header whose description is empty.

    python3 check_enum_values.py XML_DIR
"""
import glob
import os
import sys
import xml.etree.ElementTree as ElementTree


def undocumented(xml_dir):
    """The names of the enumeration values of every documented file whose brief and detailed
    descriptions are both empty."""
    names = []
    for path in glob.glob(os.path.join(xml_dir, "*_8h.xml")):
        for value in ElementTree.parse(path).iter("enumvalue"):
            text = "".join(value.find("briefdescription").itertext())
            text += "".join(value.find("detaileddescription").itertext())
            if not text.strip():
                names.append(value.findtext("name"))
    return names


def main(xml_dir):
    values = undocumented(xml_dir)
    for name in values:
        print("error: status constant %s is not documented" % name, file=sys.stderr)
    return 1 if values else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
