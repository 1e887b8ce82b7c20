#!/usr/bin/env bash
# The live timing probe in its own Xvfb, sound on SDL's dummy driver.
set -u
probe=$1
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 || exit 1
SDL_AUDIODRIVER=dummy "$probe"
