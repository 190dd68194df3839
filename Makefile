# Atalhos finos sobre o CMake. Os dois comandos do README: `make run` e `make test`.
BUILD      ?= build
TIPO       ?= RelWithDebInfo
CMAKE_OPCS ?=
JOBS       ?= $(shell nproc)
# Build instrumentado (clang, ASan + UBSan + cobertura do libFuzzer), à parte.
FUZZ_BUILD ?= build-fuzz
FUZZ_SEGUNDOS ?= 300
# Pastas de testes rodadas sob os sanitizers: leitores de arquivo, valores e banco.
TESTES_SANITIZERS ?= nativo origem valores armazenamento
# Sob ThreadSanitizer (clang), noutra pasta: os testes com threads de verdade
# (executor com envios em paralelo, conciliação), com a CLI e o servidor local
# que eles rodam também instrumentados.
TSAN_BUILD ?= build-tsan
TESTES_TSAN ?= importacao conciliacao
# Pares npm dos benchmarks (DuckDB de bench/node, SheetJS de bench/), fora da
# árvore: `make bench-pares` instala ali pelos lockfiles; `make bench` passa a
# pasta em ROZIDUREVO_BENCH_PARES quando ela existe (bench/pares.hpp).
BENCH_PARES ?= $(HOME)/.cache/rozidurevo/bench-pares
PARES_ABS := $(abspath $(BENCH_PARES))
vazio :=
espaco := $(vazio) $(vazio)

.PHONY: all deps configurar build test run bench bench-pares clean configurar-fuzz test-sanitizers fuzz \
        configurar-tsan test-tsan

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

# Configura um build instrumentado com clang, sem telas nem benchmarks:
# $(1) a pasta, $(2) a opção do instrumento.
define configurar_clang
	@scripts/instalar-dependencias --fuzz
	@cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 $(2) \
	  -DROZIDUREVO_TELAS=OFF -DROZIDUREVO_BENCH=OFF >/dev/null
endef

# Roda os testes de $(2) (pastas) compilados em $(1), com o ambiente $(3).
define rodar_testes_instrumentados
	@cmake --build $(1) -j $(JOBS) --target $(addprefix testes_,$(2))
	@set -e; for t in $(2); do echo "== testes_$$t ($(4))"; \
	  $(3) LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen $(1)/tests/testes_$$t --gtest_brief=1; done
endef

configurar-fuzz:
	$(call configurar_clang,$(FUZZ_BUILD),-DROZIDUREVO_FUZZ=ON)

test-sanitizers: configurar-fuzz
	$(call rodar_testes_instrumentados,$(FUZZ_BUILD),$(TESTES_SANITIZERS),,ASan + UBSan)

configurar-tsan:
	$(call configurar_clang,$(TSAN_BUILD),-DROZIDUREVO_TSAN=ON)

# halt_on_error: a primeira corrida de dados derruba o processo (o teste, ou a
# CLI e o servidor que ele roda, e o teste vê a falha).
test-tsan: configurar-tsan
	$(call rodar_testes_instrumentados,$(TSAN_BUILD),$(TESTES_TSAN),\
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 $${TSAN_OPTIONS:-}",ThreadSanitizer)

fuzz: configurar-fuzz
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target alvos_fuzz
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SEGUNDOS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; \
	  $(if $(wildcard $(PARES_ABS)/node_modules $(PARES_ABS)/node/node_modules),ROZIDUREVO_BENCH_PARES=$(PARES_ABS)) $$b; done

bench-pares:
	@mkdir -p $(PARES_ABS)/node
	@cp bench/package.json bench/package-lock.json $(PARES_ABS)/
	@cp bench/node/package.json bench/node/package-lock.json $(PARES_ABS)/node/
	@cd $(PARES_ABS) && npm ci --no-audit --no-fund
	@cd $(PARES_ABS)/node && npm ci --no-audit --no-fund
	@echo "Pares instalados em $(PARES_ABS); fora do make bench: ROZIDUREVO_BENCH_PARES=$(PARES_ABS)"

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
