import { useNavigate } from 'react-router';
import Building2 from 'lucide-react/icons/building-complex';
import { Button } from '../../kit/Button';

/** A workspace address whose organization is not in the user's directory. */
export function OrganizationNotFound({ nick }: { nick: string }) {
  const navigate = useNavigate();
  return (
    <main className="flex min-h-full flex-1 flex-col items-center justify-center gap-3 p-8 text-center">
      <Building2 size={48} className="text-accent-fg" aria-hidden="true" />
      <h1 className="text-2xl font-semibold">Organization not found</h1>
      <p className="max-w-md text-fg-muted">“{nick}” is not one of your organizations. Check the address, or ask its administrator to invite you.</p>
      <div className="mt-2 flex gap-2">
        <Button onClick={() => navigate(-1)}>Go back</Button>
        <Button variant="primary" onClick={() => navigate('/')}>
          Home
        </Button>
      </div>
    </main>
  );
}
