# Atalhos finos sobre o CMake. Os dois comandos do README: `make run` e `make test`.
BUILD      ?= build
TIPO       ?= RelWithDebInfo
CMAKE_OPCS ?=
JOBS       ?= $(shell nproc)

.PHONY: all deps configurar build test run bench clean

all: build

deps:
	@scripts/instalar-dependencias

configurar: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TIPO) $(CMAKE_OPCS) >/dev/null

build: configurar
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	@scripts/rodar $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	@rm -rf $(BUILD)
