# make run: installs what is missing, builds and starts the jukebox.
# make test: installs, builds and runs every test (C++, page types, lint and tests, end to end).
BUILD ?= build
JOBS ?= $(shell nproc)
# ccache, when the machine has it, makes rebuilds of several checkouts cheap.
LANZADOR := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: all deps build run test test-cpp test-web fake-server clean

all: build

deps:
	@bash scripts/instalar-dependencias.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LANZADOR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/ejecutar.sh $(BUILD)/src/app/rukcantarel

# The end-to-end tests drive real windows; they run after the unit tests, two at a time,
# so a loaded machine does not starve them.
test-cpp:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e
	ctest --test-dir $(BUILD) --output-on-failure -j 2 -L e2e

# Types and lint first: a wrong import direction or an unawaited promise fails like a test.
# The page's command wrappers are checked against the table the build wrote.
test-web:
	cd web && npx tsc --noEmit && npx eslint . && RUK_TABLA_COMANDOS=$(abspath $(BUILD))/comandos.json npx vitest run

# The test-only packages come with the dependencies of `make test`.
test: export RUK_PRUEBAS = 1
test: build
	$(MAKE) --no-print-directory test-web
	$(MAKE) --no-print-directory test-cpp

# The fake account server of the tests, by hand (tests/fakes/README.md): fixed ports
# 8765 (http), 8766 (https) and 8767 (control) unless FAKE_PUERTOS says otherwise.
FAKE_PUERTOS ?= --puerto 8765 --puerto-https 8766 --puerto-control 8767
fake-server: deps
	node tests/fakes/servidor_cuenta.mjs --solicitudes-v4 $(FAKE_PUERTOS)

clean:
	rm -rf $(BUILD)
