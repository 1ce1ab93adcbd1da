"""What the end-to-end scripts share: a failed check, and running every
test_ function of a script."""


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def run_tests(namespace):
    """Runs the test_ functions in `namespace` by name; the exit status."""
    tests = [value for name, value in sorted(namespace.items()) if name.startswith("test_")]
    failed = 0
    for test in tests:
        try:
            test()
            print("PASS", test.__name__)
        except Exception as error:  # a failed check or a crash: both fail the test
            failed += 1
            print("FAIL", test.__name__)
            print("  ", error)
    print(f"{len(tests) - failed} passed, {failed} failed")
    return 1 if failed else 0
