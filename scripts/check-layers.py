#!/usr/bin/env python3
"""Fails when a file includes a header of a floor it must not see.

The application is built in floors (docs/ARCHITECTURE.md, "Adding a
screen"): the platform, the services, the models below the kit (the
printable content, the mail records), the kit, the screens (one folder per
area), and the shell on top. A file may include its own floor and the ones
below it, and a screen area only its own folder among the screens, so that
each area builds without the shell and without its neighbours.

    check-layers.py [TOP]       check the tree at TOP (default: this checkout)
    check-layers.py --self-test plant a violation of each rule in a scratch
                                tree and fail unless each is reported
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Folders of the screens, one area each. A new area adds its folder here.
SCREEN_AREAS = [
    "App/About", "App/Activation", "App/Dashboard", "App/Settings",
    "Sources", "Destinations/Map", "Destinations/AccessControl", "Destinations", "Jobs", "Email",
]
# Model folders inside screen areas: below the kit, not screens.
MODELS = ["Sources/Model", "Email/Model", "Email/Client", "Email/Decoding"]
KIT = ["App/Kit", "App/SecureStore"]
SHELL = ["App/Shell"]


def under(path, folders):
    return any(path == f or path.startswith(f + "/") for f in folders)


def floor(path):
    """The floor of a repository path, and its area for screens."""
    if path.startswith("Platform/"):
        return ("platform", None)
    if path.startswith("Services/"):
        return ("services", None)
    if under(path, MODELS):
        return ("model", None)
    if under(path, KIT):
        return ("kit", None)
    if under(path, SHELL):
        return ("shell", None)
    # The most specific area: a folder inside another area is its own.
    for area in sorted(SCREEN_AREAS, key=len, reverse=True):
        if under(path, [area]):
            return ("screens", area)
    return (None, None)


# Which floors each floor may include.
ALLOWED = {
    "platform": {"platform"},
    "services": {"platform", "services"},
    "model": {"platform", "services", "model"},
    "kit": {"platform", "services", "model", "kit"},
    "screens": {"platform", "services", "model", "kit", "screens"},
    "shell": {"platform", "services", "model", "kit", "screens", "shell"},
}


def violations(top):
    found = []
    for folder in ["Platform", "Services", "App", "Sources", "Destinations", "Jobs", "Email"]:
        for root, _, files in os.walk(os.path.join(top, folder)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(root, name)
                path = os.path.relpath(full, top).replace(os.sep, "/")
                own, area = floor(path)
                if own is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    theirs, their_area = floor(header)
                    if theirs is None:
                        continue
                    if theirs not in ALLOWED[own]:
                        found.append(f"{path}: a {own} file includes {header} ({theirs})")
                    elif own == "screens" and theirs == "screens" and their_area != area:
                        found.append(f"{path}: a screen of {area} includes {header} of {their_area}")
    return found


def self_test():
    planted = {
        "App/Settings/A.cpp": '#include "App/Shell/KV_LumoraAppDelegate.h"\n',
        "App/Kit/B.cpp": '#include "App/Dashboard/DashBoardViewController.h"\n',
        "Sources/Model/C.cpp": '#include "App/Kit/AppAdditions.h"\n',
        "App/About/D.cpp": '#include "App/Activation/KVTermsOfUseViewController.h"\n',
        "Platform/UI/E.cpp": '#include "Services/Facade/KVLumoraService.h"\n',
        "Sources/Photos/F.cpp": '#include "App/Shell/ScreenRegistration.h"\n',
        "Destinations/SelectPrinter/J.cpp": '#include "Destinations/Map/MapSearchResultViewController.h"\n',
        "Email/Inbox/L.cpp": '#include "Sources/Files/FileScreens.h"\n',
        "Email/Model/M.cpp": '#include "Email/Inbox/EmailPluginInboxViewController.h"\n',
        "App/Kit/Threads/O.cpp": '#include "Jobs/History/JobHistoryViewController.h"\n',
    }
    allowed = {
        "App/Settings/G.cpp": '#include "App/Kit/Screens/ShellServices.h"\n#include "App/Settings/G.h"\n',
        "App/Shell/H.cpp": '#include "App/Settings/MoreViewController.h"\n',
        "Sources/Photos/I.cpp": '#include "Sources/Model/PrintableContent.h"\n',
        "Destinations/Map/K.cpp": '#include "Destinations/Map/ServiceAnnotation.h"\n',
        "App/Kit/Cloud/P.cpp": '#include "App/Kit/Threads/MainThreadListener.h"\n#include "App/Kit/AppAdditions.h"\n',
        "Email/Message/N.cpp": '#include "Email/Inbox/InboxMessageList.h"\n#include "Email/Model/EmailMessage.h"\n',
    }
    with tempfile.TemporaryDirectory() as top:
        for path, text in {**planted, **allowed}.items():
            os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
            with open(os.path.join(top, path), "w", encoding="utf-8") as f:
                f.write(text)
        found = violations(top)
    missed = [p for p in planted if not any(v.startswith(p + ":") for v in found)]
    wrong = [v for v in found if v.split(":")[0] in allowed]
    for p in missed:
        print(f"self-test: the planted violation in {p} was not reported")
    for v in wrong:
        print(f"self-test: an allowed include was reported: {v}")
    return not missed and not wrong


def main():
    if sys.argv[1:] == ["--self-test"]:
        ok = self_test()
        print("layers self-test: " + ("every planted violation reported" if ok else "FAILED"))
        return 0 if ok else 1
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = violations(top)
    for v in found:
        print(v)
    print(f"layers: {len(found)} include(s) across floors")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
