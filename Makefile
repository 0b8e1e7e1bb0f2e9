# make       installs what is missing, then builds dist/velmarrow.exe and dist/uninstall.exe
#            (and dist/velmarrow-update.exe with UPDATE_URL and UPDATE_KEY)
# make test  builds and runs every test under Wine
# make lint  runs clang-tidy over the product code
# PRESET=clang builds (and tests) with clang and lld instead of g++.

PRESET ?= gcc
ifeq ($(PRESET),gcc)
BUILD_DIR ?= build
else
BUILD_DIR ?= build-$(PRESET)
endif
JOBS ?= 2
PROGRAMS := velmarrow uninstall

# A release's parameters, each empty for its default (README.md, Releasing):
# VERSION (1.0.1, compiled into the launcher, so it reaches the build too),
# PUBLISHER, URL, ICON and LICENSE for the installer; UPDATE_URL and
# UPDATE_KEY, both or neither, for the updater. Each goes to a command as one
# word whatever it holds.
quote = '$(subst ','\'',$(1))'
VERSION_CHECK = $(if $(VERSION),sh packaging/check-version.sh $(call quote,$(VERSION)) &&)
UPDATE_GIVEN = $(UPDATE_URL)$(UPDATE_KEY)
UPDATE_CHECK = $(if $(UPDATE_GIVEN),$(PYTHON) packaging/check-update-parameters.py \
  $(call quote,$(UPDATE_URL)) $(call quote,$(UPDATE_KEY)) &&)
# Without VERSION the build takes CMake's default again, not the last one
# given; without the update parameters, none.
CMAKE_RELEASE_OPTIONS = $(if $(VERSION),-DVELMARROW_VERSION=$(call quote,$(VERSION)),-UVELMARROW_VERSION) \
  $(if $(UPDATE_GIVEN),-DVELMARROW_UPDATE_URL=$(call quote,$(UPDATE_URL)) -DVELMARROW_UPDATE_KEY=$(call quote,$(UPDATE_KEY)),\
  -UVELMARROW_UPDATE_URL -UVELMARROW_UPDATE_KEY)
# The updater is built and shipped only with update parameters; without them
# dist/ holds no updater, not even one of an earlier build.
DIST_PROGRAMS = $(PROGRAMS) $(if $(UPDATE_GIVEN),velmarrow-update)
DROP_STALE_UPDATER = $(if $(UPDATE_GIVEN),,rm -f dist/velmarrow-update.exe &&)
INSTALLER_OPTIONS = --version=$(call quote,$(VERSION)) --publisher=$(call quote,$(PUBLISHER)) \
  --url=$(call quote,$(URL)) --icon=$(call quote,$(ICON)) --license=$(call quote,$(LICENSE))

.PHONY: all build dist test deps clean bench dialogs lint installer release-programs reproducible sign winget \
  update-key appcast

# Debian's interpreter, which sees the modules that Debian's python3-* packages
# install; a python3 earlier on PATH (pyenv's, a virtual environment's) may not.
PYTHON := /usr/bin/python3
# What reads a setup's version block (tools/winget/write-manifest.py).
WINGET_PACKAGES := python3 python3-pefile

all: dist

CLANG_PACKAGES := clang lld
ifeq ($(PRESET),clang)
EXTRA_PACKAGES := $(CLANG_PACKAGES)
endif

# The updater checks its feed and its downloads with libsodium's Ed25519,
# which the build makes for Windows from Debian's source package
# (tools/build-libsodium.sh): its tarball lacks a configure script, and its
# fixes are patches. Every build needs them, the installer's and lint's too.
SODIUM_PACKAGES := autoconf automake libtool patch xz-utils
deps: EXTRA_PACKAGES += $(SODIUM_PACKAGES)

deps:
	@sh tools/ensure-packages.sh $(EXTRA_PACKAGES)

build: deps
	@$(VERSION_CHECK) $(UPDATE_CHECK) cmake --preset $(PRESET) -B $(BUILD_DIR) $(CMAKE_RELEASE_OPTIONS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the default g++ build is what dist/ ships.
dist: build
	@if [ "$(PRESET)" = gcc ]; then \
	  mkdir -p dist && $(DROP_STALE_UPDATER) \
	  for p in $(DIST_PROGRAMS); do cp $(BUILD_DIR)/bin/$$p.exe dist/ && echo "dist/$$p.exe" || exit 1; done; \
	  sh tools/write-checksums.sh dist && echo "dist/SHA256SUMS" || exit 1; \
	fi

# The suite as the test preset runs it (cmake --workflow --preset $(PRESET)),
# the checks of the shipped programs and of dist/ among its tests.
test: dist
	@ctest --preset $(PRESET) --test-dir $(BUILD_DIR) -j $(JOBS)

# clang-tidy over the shipped code, with the clang build's compile commands,
# so it sees the Windows target exactly as that compiler does.
PRODUCT_SOURCES := $(wildcard common/*.cpp launcher/*.cpp uninstall/*.cpp setup/*.cpp update/*.cpp updater/*.cpp)
lint:
	@sh tools/ensure-packages.sh $(CLANG_PACKAGES) clang-tidy $(SODIUM_PACKAGES)
	@cmake --preset clang >/dev/null && cmake --build build-clang --target libsodium >/dev/null
	@clang-tidy -p build-clang --quiet $(PRODUCT_SOURCES) 2>/dev/null && echo "clang-tidy: no findings in $(words $(PRODUCT_SOURCES)) files"

# Timings under Wine: launcher start, failure dialog, silent uninstall; then
# the installer around an image of a real application's size.
bench: dist
	@sh bench/run.sh $(BUILD_DIR)
	@sh bench/installer.sh $(BUILD_DIR)
	@sh bench/update.sh $(BUILD_DIR)

# Screenshots of every message box, under Xvfb with Wine's X11 driver.
dialogs: dist
	@sh tools/render-dialogs.sh $(BUILD_DIR)

SIGN_PACKAGES := osslsigncode openssl
# The signing tests make a throwaway certificate and sign copies of the programs.
test: EXTRA_PACKAGES += $(SIGN_PACKAGES)

# Signs what dist/ holds now and never rebuilds it, so that an installer made
# from the signed programs can be signed after them (SIGN_FILES=dist/velmarrow-1.0.1-setup.exe).
SIGN_FILES ?= $(PROGRAMS:%=dist/%.exe) $(wildcard dist/velmarrow-update.exe)
sign:
	@sh tools/ensure-packages.sh $(SIGN_PACKAGES)
	@PFX="$(PFX)" PFX_PASSWORD_FILE="$(PFX_PASSWORD_FILE)" TIMESTAMP_URL="$(TIMESTAMP_URL)" \
	  sh tools/sign.sh dist $(SIGN_FILES)

# HEAD built twice with each compiler, in fresh folders of different path
# lengths: any byte in which the two builds differ fails.
reproducible:
	@sh tools/ensure-packages.sh $(CLANG_PACKAGES) git $(SODIUM_PACKAGES)
	@JOBS=$(JOBS) sh tools/check-reproducible.sh

# The installer, dist/velmarrow-<version>-setup.exe, around the programs in
# dist/ and an application image; the setup of another release goes from
# dist/. Its version is the launcher's. It carries dist/velmarrow-update.exe
# when the launcher there was built with update parameters
# (packaging/updater-option.sh). Programs missing are built first;
# built with another VERSION, they are built with that one (release-programs),
# unless one is signed, which stops it: building again would drop the
# signature (packaging/release-programs.sh).
ifneq ($(filter installer,$(MAKECMDGOALS)),)
ifeq ($(APP_IMAGE),)
$(error pass the application image: make installer APP_IMAGE=<folder holding runtime/, lib/, resources/ and the native libraries>)
endif
endif
installer: deps
	@programs=$$($(VERSION_CHECK) $(UPDATE_CHECK) sh packaging/release-programs.sh $(call quote,$(VERSION)) dist $(if $(UPDATE_GIVEN),given,none)) || exit 1; \
	  case $$programs in \
	    missing) $(MAKE) --no-print-directory dist ;; \
	    other-version) echo "dist/velmarrow.exe was built with version $$(sh packaging/launcher-version.sh dist/velmarrow.exe)$(if $(UPDATE_GIVEN), or without update parameters): building the programs with $(or $(VERSION),its version)$(if $(UPDATE_GIVEN), and the update parameters given)" && \
	      $(MAKE) --no-print-directory release-programs ;; \
	  esac
	@cmake --preset $(PRESET) -B $(BUILD_DIR) >/dev/null && cmake --build $(BUILD_DIR) --target velmarrow_setup >/dev/null
	@updater=$$(sh packaging/updater-option.sh dist) || exit 1; \
	  sh packaging/build-installer.sh $(INSTALLER_OPTIONS) --engine=$(BUILD_DIR)/bin/nsis-plugin $$updater $(call quote,$(APP_IMAGE)) dist dist
	@setup=dist/velmarrow-$$(sh packaging/launcher-version.sh dist/velmarrow.exe)-setup.exe; \
	  for other in dist/velmarrow-*-setup.exe; do \
	    [ "$$other" = "$$setup" ] || [ ! -f "$$other" ] || { rm -f "$$other" && echo "$$other: removed, the setup of another release"; } || exit 1; \
	  done
	@sh tools/write-checksums.sh dist

# The programs of a release whose VERSION is not the build's, into dist/:
# built in a tree of their own without the tests, so that the build and its
# tests keep their version. The same commit gives the same bytes in any
# folder, so they are the programs make VERSION=<version> builds.
RELEASE_BUILD_DIR ?= build/release-programs
release-programs: deps
	@$(VERSION_CHECK) cmake --preset gcc -B $(RELEASE_BUILD_DIR) -DBUILD_TESTING=OFF $(CMAKE_RELEASE_OPTIONS) >/dev/null
	@cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS) --target $(DIST_PROGRAMS)
	@mkdir -p dist && $(DROP_STALE_UPDATER) true
	@for p in $(DIST_PROGRAMS); do cp $(RELEASE_BUILD_DIR)/bin/$$p.exe dist/ && echo "dist/$$p.exe" || exit 1; done
	@sh tools/write-checksums.sh dist

# The winget manifest of a setup, by default the one in dist/ (none or
# several stop it): its three files in dist/winget/, for the package
# manager's community repository. The version and the publisher are the
# setup's own, from its version block; the display name, the registration
# key and the exit codes come from the sources the installer is built from;
# the rest are release parameters. The identifier is the package's for good
# once published.
WINGET_ID ?= Velmarrow.Library
LICENSE_NAME ?= Proprietary
DESCRIPTION ?=
SETUP ?=
WINGET_DIR ?= dist/winget
ifneq ($(filter winget,$(MAKECMDGOALS)),)
ifeq ($(URL),)
$(error pass where the setup will be downloaded from: make winget URL=https://<host>/<path>/<the setup's file name>)
endif
endif
# The validation tests read the manifest back and check it against the
# schemas; the build writes a manifest for the installer tests, which reads
# a setup's version block.
test: EXTRA_PACKAGES += python3-jsonschema python3-yaml python3-pefile
build: EXTRA_PACKAGES += python3-pefile
winget:
	@sh tools/ensure-packages.sh --only $(WINGET_PACKAGES)
	@$(PYTHON) tools/winget/write-manifest.py $(if $(SETUP),--setup $(call quote,$(SETUP)),--setup-in dist) \
	  --url $(call quote,$(URL)) --identifier $(call quote,$(WINGET_ID)) --license $(call quote,$(LICENSE_NAME)) \
	  --description $(call quote,$(DESCRIPTION)) --out $(call quote,$(WINGET_DIR))

# The key pair that update feeds are signed with, once for the product's
# life: the private key into a new file of its owner's alone, the public key
# printed for the builds (UPDATE_KEY). Installed updaters trust that key
# alone, so the file is never written over.
UPDATE_TOOL_PACKAGES := python3 python3-cryptography
ifneq ($(filter update-key,$(MAKECMDGOALS)),)
ifeq ($(KEY_FILE),)
$(error name a new file for the private key, outside this checkout: make update-key KEY_FILE=<path>)
endif
endif
update-key:
	@sh tools/ensure-packages.sh --only $(UPDATE_TOOL_PACKAGES)
	@$(PYTHON) tools/updates/make-key.py $(call quote,$(KEY_FILE))

# The signed update feed with the setup of make installer (after its last
# signing: the feed holds its length and signature), as dist/appcast.xml.
# APPCAST=<the published feed> adds the release to that feed's items once
# its signature verifies with SIGNING_KEY; NOTES_URL links the release
# notes; UPDATE_URL, when given, is the channel's link.
APPCAST_OUT ?= dist/appcast.xml
# The setup of this VERSION (the build's default without one), unless SETUP names another.
SETUP_VERSION = $(or $(VERSION),$(shell sed -n 's/^set.VELMARROW_VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt))
APPCAST_SETUP = $(or $(SETUP),dist/velmarrow-$(SETUP_VERSION)-setup.exe)
ifneq ($(filter appcast,$(MAKECMDGOALS)),)
ifeq ($(SIGNING_KEY),)
$(error pass the private key make update-key wrote: make appcast SIGNING_KEY=<file> DOWNLOAD_URL=<url>)
endif
ifeq ($(DOWNLOAD_URL),)
$(error pass where the setup will be downloaded from: make appcast DOWNLOAD_URL=https://<host>/<path>/$(notdir $(APPCAST_SETUP)))
endif
endif
# The feed tests make key pairs and feeds around stand-in setups.
test: EXTRA_PACKAGES += python3-cryptography
# The g++ build writes the feeds of the updater's end-to-end tests.
build: EXTRA_PACKAGES += python3-cryptography
appcast:
	@sh tools/ensure-packages.sh --only $(UPDATE_TOOL_PACKAGES)
	@$(PYTHON) tools/updates/write-appcast.py --setup $(call quote,$(APPCAST_SETUP)) --version $(call quote,$(SETUP_VERSION)) \
	  --signing-key $(call quote,$(SIGNING_KEY)) --download-url $(call quote,$(DOWNLOAD_URL)) \
	  --notes-url $(call quote,$(NOTES_URL)) --feed-url $(call quote,$(UPDATE_URL)) \
	  --appcast $(call quote,$(APPCAST)) --out $(call quote,$(APPCAST_OUT))
	@sh tools/write-checksums.sh $(call quote,$(dir $(APPCAST_OUT)))

clean:
	rm -rf $(BUILD_DIR) dist
