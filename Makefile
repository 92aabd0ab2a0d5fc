BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)

.PHONY: all deps build build-sanitize web run test test-web package clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (the live window
# test runs only in the plain build: the display libraries are not ours to check).
build-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# The show for the browser, in $(WEB_BUILD)/site; the native build gives its data and
# soundtrack. emscripten's tools run on node and find their modules only in NODE_PATH.
web: export NODE_PATH = /usr/share/nodejs
web: build
	emcmake cmake -S . -B $(WEB_BUILD) -DDEMO_WEB=ON -DCMAKE_BUILD_TYPE=Release \
		-DDEMO_NATIVE_BUILD=$(abspath $(BUILD))
	cmake --build $(WEB_BUILD) -j $(JOBS)

run: build
	$(BUILD)/demo

test: build build-sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) -LE live
	$(MAKE) --no-print-directory test-web

# The page in Chromium, Firefox ESR and WebKitGTK, against demo-render of the native build;
# the driver (puppeteer-core) comes from npm at the version its lockfile names. The engines'
# suites run side by side, each report printed whole when it ends: their pages mostly wait
# for the show to play in real time.
WEB_ENGINES ?= chromium firefox webkit
test-web: web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	$(MAKE) --no-print-directory --output-sync=target -j 3 $(WEB_ENGINES:%=test-web-%)

test-web-%:
	DEMO_ENGINES=$* DEMO_SITE=$(abspath $(WEB_BUILD))/site \
		DEMO_RENDER=$(abspath $(BUILD))/tools/render/demo-render DEMO_DATA=$(abspath $(BUILD))/data \
		node --test --test-reporter=spec tests/web/*_test.mjs

# The Debian package, in $(BUILD)/: install it with apt-get install ./$(BUILD)/demo_*.deb
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(WEB_BUILD)
