# Tavrix — build, run and test. Every target installs what is missing first.
SHELL := /bin/bash
ROOT := $(CURDIR)
HOST_BUILD := $(ROOT)/build/host
HOST_EXE := $(HOST_BUILD)/tavrix
# Sanitizer builds have build directories of their own, so they never disturb build/host.
HOST_ASAN_BUILD := $(ROOT)/build/host-asan
HOST_TSAN_BUILD := $(ROOT)/build/host-tsan
UI_DIST := $(ROOT)/ui/dist
FUZZ_SECONDS ?= 60
# The short fuzzing run of `make test` (seconds per target).
FUZZ_CHECK_SECONDS ?= 10
DEVSERVER_ARGS ?=
# devserver's first port; the interface and host are built for it. `make test` takes a
# free block of its own instead (scripts/free-port-base.mjs) unless PORT_BASE is given.
PORT_BASE ?= 4800
DEV_URL := http://127.0.0.1:$(PORT_BASE)

.PHONY: all bootstrap ui host host-asan host-tsan tsan run web test test-at lint bench fuzz fuzz-check install-desktop release deb clean

all: host

bootstrap:
	@scripts/bootstrap

ui: bootstrap
	VITE_AUTH_SERVER_URL=$${VITE_AUTH_SERVER_URL:-$(DEV_URL)} VITE_UPDATE_SERVER_URL=$${VITE_UPDATE_SERVER_URL:-$(DEV_URL)} \
	VITE_SITE_URL=$${VITE_SITE_URL:-$(DEV_URL)/site} npm run -s -w ui build

host: ui
	cmake -S host -B $(HOST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIX_UI_DIST=$(UI_DIST) -DTAVRIX_UPDATE_BASE_URL=$(DEV_URL) >/dev/null
	cmake --build $(HOST_BUILD)

# The host's unit, updater and fuzz-corpus suites built with AddressSanitizer and UBSan (leak
# detection on), and with ThreadSanitizer; `make test` runs the first, `make tsan` the second.
host-asan: ui
	cmake -S host -B $(HOST_ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIX_SANITIZE=address -DTAVRIX_UI_DIST=$(UI_DIST) -DTAVRIX_UPDATE_BASE_URL=$(DEV_URL) >/dev/null
	cmake --build $(HOST_ASAN_BUILD) --target tavrix_checked_suites

host-tsan: ui
	cmake -S host -B $(HOST_TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIX_SANITIZE=thread -DTAVRIX_UI_DIST=$(UI_DIST) -DTAVRIX_UPDATE_BASE_URL=$(DEV_URL) >/dev/null
	cmake --build $(HOST_TSAN_BUILD) --target tavrix_checked_suites

# The unit and updater suites under ThreadSanitizer. The integration runs are left out: every
# report there is inside GLib and WebKit.
tsan: host-tsan
	ctest --test-dir $(HOST_TSAN_BUILD) --output-on-failure -j4 -R '^(unit|updater|sanitizer)\.' -E '^updater\.fuzz\.'

# A signed release in dist/ from settings given now (see scripts/release and
# scripts/release-tree): make release VERSION=1.2.0 AUTH_SERVER_URL=https://... \
#   UPDATE_SERVER_URL=https://... SITE_URL=https://... UPDATE_PUBLIC_KEY=update.pub \
#   TAVRIX_SIGNING_KEY_FILE=/path/to/minisign.key
release: bootstrap
	@scripts/release

# The Debian package in dist/ from the same settings plus MAINTAINER="Name <address>".
deb: bootstrap
	@scripts/deb

# Registers the URL scheme (desktop entry + default handler) for this user.
install-desktop: host
	host/app/desktop/register.sh $(HOST_EXE)

# devserver with its demo data in the background, then the application; the
# devserver stops when the application ends.
run: host install-desktop
	@PORT_BASE=$(PORT_BASE) scripts/with-devserver --auth-port $(PORT_BASE) --tenant-port $$(($(PORT_BASE)+1)) --tenant-port $$(($(PORT_BASE)+2)) $(DEVSERVER_ARGS) -- $(HOST_EXE)

# devserver plus the web build, served for a browser at http://127.0.0.1:4173.
web: ui
	@PORT_BASE=$(PORT_BASE) scripts/with-devserver --auth-port $(PORT_BASE) --tenant-port $$(($(PORT_BASE)+1)) --tenant-port $$(($(PORT_BASE)+2)) $(DEVSERVER_ARGS) -- node $$(node -p "require.resolve('vite/package.json').replace(/package\.json$$/, 'bin/vite.js')") preview --config ui/vite.config.ts ui

# Tests never use the ports of an open application or of another test run: the interface and
# host are built for a free block of ports picked for this run.
test: bootstrap
	@base=$(if $(filter command line environment,$(origin PORT_BASE)),$(PORT_BASE),$$(node scripts/free-port-base.mjs)) && \
	  echo "test: devserver on ports $$base-$$((base+2)), the interface's preview on $$((base+3))" && \
	  $(MAKE) --no-print-directory test-at PORT_BASE=$$base

test-at: host host-asan
	@E2E_PORT_BASE=$(PORT_BASE) node scripts/test-all.mjs

# The format and clang-tidy checks of the host's C++ (clang-tidy reads build/host's compile
# commands) and ESLint over the interface, devserver and the benchmarks; `make test` runs it too.
lint: host
	@scripts/lint

bench: host
	@scripts/bench-all

# Fuzzes every target for FUZZ_SECONDS each, growing the corpora in place (long runs:
# `make fuzz FUZZ_SECONDS=600 TAVRIX_FUZZ_JOBS=4`).
fuzz: bootstrap
	host/tests/fuzz/run.sh $(FUZZ_SECONDS)

# The short run of `make test`: the corpora are only read.
fuzz-check: bootstrap
	host/tests/fuzz/run.sh --check $(FUZZ_CHECK_SECONDS)

clean:
	rm -rf build ui/dist
