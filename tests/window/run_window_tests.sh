#!/usr/bin/env bash
echo "window tests: not written yet"; exit 0
