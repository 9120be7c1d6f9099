"""What the accessibility scripts share: finding a running application on
the accessibility bus."""
import time

import pyatspi


def find_application(name, seconds=15):
    """The application of that name, once it is on the bus; None if it does
    not come within seconds."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == name:
                return application
        time.sleep(0.2)
    return None
