from typing import Any, Optional

import corvane

def open_resource(resource_manager: Any, name: str, store: Optional[corvane.Store] = ..., **kwargs: Any) -> Any: ...
