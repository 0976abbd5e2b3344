# Tavrix — build, run and test. Every target installs what is missing first.
SHELL := /bin/bash
ROOT := $(CURDIR)
HOST_BUILD := $(ROOT)/build/host
HOST_EXE := $(HOST_BUILD)/tavrix
UI_DIST := $(ROOT)/ui/dist
FUZZ_SECONDS ?= 60
DEVSERVER_ARGS ?=
# devserver's first port; the interface and host are built for it. A second
# checkout testing beside an open application picks another (PORT_BASE=5100).
PORT_BASE ?= 4800
DEV_URL := http://127.0.0.1:$(PORT_BASE)

.PHONY: all bootstrap ui host run web test bench fuzz install-desktop release deb clean

all: host

bootstrap:
	@scripts/bootstrap

ui: bootstrap
	VITE_AUTH_SERVER_URL=$${VITE_AUTH_SERVER_URL:-$(DEV_URL)} VITE_UPDATE_SERVER_URL=$${VITE_UPDATE_SERVER_URL:-$(DEV_URL)} \
	VITE_SITE_URL=$${VITE_SITE_URL:-$(DEV_URL)/site} npm run -s -w ui build

host: ui
	cmake -S host -B $(HOST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIX_UI_DIST=$(UI_DIST) -DTAVRIX_UPDATE_BASE_URL=$(DEV_URL) >/dev/null
	cmake --build $(HOST_BUILD)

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

test: host
	@E2E_PORT_BASE=$(PORT_BASE) node scripts/test-all.mjs

bench: host
	@scripts/bench-all

fuzz: bootstrap
	host/tests/fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf build ui/dist
