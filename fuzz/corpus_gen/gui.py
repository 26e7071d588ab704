#!/usr/bin/env python3
"""Writes the large seeds of the old GUI's fuzz targets: python3 fuzz/corpus_gen/gui.py OUT

OUT/gui_pages/ gets pages at the read budget's limits (many polygons of 4096 corners, buttons with
caption and picture, grids of 4000 lines, portraits with static, 8000 edit boxes of 127 characters,
8191 rectangles) and a page whose include files each include the next eight times; OUT/gui_containers/
gets sets of container files: a container of 8000 children copied by every other file, a chain of
copies nested 31 deep in every file, and a file whose includes fan out as the page's. Both harnesses
part an input into files at lines "%%" (at most eight: the page and its include files, or the
container files). libFuzzer makes no input larger than its largest
seed, so the costs that grow with a file's size are only seen from seeds like these; they are
generated rather than kept in fuzz/corpus/, where the small hand-written seeds are.
"""
import os
import sys


def page(body):
    return "0 0 1024 768\n" + body


def lines(count, make):
    return "".join(make(i) for i in range(count))


def fan_out(first, folder):
    """Files first .. 7 of a chain in folder: each includes the next eight times, the last is a leaf."""
    files = []
    for k in range(first, 8):
        line = f'#include "{folder}\\\\{"i" if folder == "gui" else "f"}{k + 1}.{"inc" if folder == "gui" else "cont"}"\n'
        files.append(line * 8 if k < 7 else "// leaf\n")
    return files


def pages():
    text = "x" * 127
    return {
        "polygons_4096.gui": page(lines(100, lambda i: f'POLY "p{i}" {i * 10 % 1000} {i // 100 * 10} 10 10 NAngle 4096 50 END\n')),
        "polygon_4096_and_rects.gui": page('POLY "p" 500 400 10 10 NAngle 4096 300 KeyFrame 1 Rot 90 END END\n'
                                           + lines(4000, lambda i: f'RECT "r" {i % 1000} {i // 10} 5 5 END\n')),
        "buttons_caption_picture.gui": page(lines(2730, lambda i: f'BUTTON "b{i}" {i % 900} {i // 90 * 20} 40 20 '
                                                  'Title "t" State 0 1 1 1 1 "icons\\\\downarrow" Radio "b0" END\n')),
        "grids_4000.gui": page(lines(17, lambda i: 'GRID "g" 0 0 1000 700 Dimensions 4000 4000 Color 1 1 1 1 END\n')),
        "portraits_static.gui": page(lines(130, lambda i: f'NPC "n{i}" {i * 8 % 1000} 0 64 64 Efx 1 END\n')),
        "edit_boxes_8000.gui": page(lines(8000, lambda i: f'EDITBOX "e{i}" {i % 900} {i // 900 * 30} 100 20 '
                                          f'Text "{text}" END\n')),
        "rects_8191.gui": page(lines(8191, lambda i: f'RECT "r" {i % 1000} {i // 1000} 5 5 END\n')),
        "include_fan_out.gui": "\n%%\n".join([page('#include "gui\\\\i1.inc"\nRECT "r" 0 0 5 5 END\n')]
                                                + fan_out(1, "gui")),
    }


def containers():
    wide = "0 0 1000 700\n" + lines(8000, lambda i: f'RECT "r" {i % 1000} {i // 1000 * 10} 5 5 END\n')
    copy = '0 0 1 1\nCONTAINER "c" 0 0 1 1 PreDefined "f0"\n'
    chain = []
    for k in range(8):
        inner = f'CONTAINER "c" 0 0 1 1 PreDefined "f{k - 1}"\n' if k else 'RECT "r" 0 0 5 5 END\n'
        nested = 'CONTAINER "n" 0 0 10 10\n' * 30 + inner + "END\n" * 30
        chain.append("0 0 10 10\n" + nested)
    return {
        "wide_8000_copied.cont": "\n%%\n".join([wide] + [copy] * 7),
        "deep_chain.cont": "\n%%\n".join(chain),
        "include_fan_out.cont": "\n%%\n".join(['0 0 1 1\n#include "gui\\\\containers\\\\f1.cont"\n']
                                                 + fan_out(1, "gui\\\\containers")),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for target, seeds in (("gui_pages", pages()), ("gui_containers", containers())):
        folder = os.path.join(sys.argv[1], target)
        os.makedirs(folder, exist_ok=True)
        for name, text in seeds.items():
            with open(os.path.join(folder, name), "w", newline="\n") as f:
                f.write(text)


if __name__ == "__main__":
    main()
