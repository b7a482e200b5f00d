# The two commands of the README, plus a build-only target.
#   make run    install what is missing, build (release), play
#   make test   install what is missing, build (release), run every test
#   make build  build only (release preset)
#   make package  build a .deb (CPack) of the release build
PRESET ?= release
JOBS ?= $(shell nproc)
GUMLAB_WERROR ?= OFF
export GUMLAB_WERROR
BIN := build/$(PRESET)/app/gumlab

.PHONY: run test build package deps test-deps configure clean

deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh --test

configure:
	@cmake --preset $(PRESET) >/dev/null

build: deps configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@scripts/run.sh $(BIN) $(ARGS)

test: test-deps build
	@ctest --preset $(PRESET) -j $(JOBS)

clean:
	rm -rf build

# A Debian package of the release build (build/$(PRESET)/package/gumlab_<version>_<arch>.deb).
package: build
	@cd build/$(PRESET) && cpack -G DEB
